/*
 * Checks, on a simulated DOS machine, which attributes a run::DataFile leaves behind on a file
 * that was read-only and hidden before it was touched. A table pairs a way of opening with a way
 * of ending. Each row gets a fresh machine and a locked file, takes both steps, and then reads the
 * attributes back through the DOS layer at the data path and at the rename target. A second test
 * discards a half-written file.
 */
#include "run/data_file.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "lowlevel/dos_runtime.h"
#include "lowlevel/platform.h"
#include "support/test_machine.h"

namespace zv::testing {
namespace {

using lowlevel::AttrArchive;
using lowlevel::AttrHidden;
using lowlevel::AttrReadOnly;

constexpr const char* DataPath = "C:\\ZV\\VI98.TBL";
constexpr const char* RenamedPath = "C:\\ZV\\VI98F.TBL";
// Stands for "no such file" in the expected values; no attribute combination used here comes near
// 0xFFFF.
constexpr uint16_t Gone = 0xFFFF;

uint16_t AttributesOf(Platform& pc, const char* path) {
  uint16_t attributes = 0;
  // Every DOS error becomes Gone, so a missing file compares like an ordinary value and needs no
  // check of its own.
  return lowlevel::GetFileAttributes(pc, path, attributes) == 0 ? attributes : Gone;
}

// A data file as a run leaves it, and then made read-only as well: the
// rule must open it all the same.
void MakeLockedFile(Platform& pc) {
  lowlevel::DosFile file(pc);
  file.Assign(DataPath);
  file.Rewrite(1);
  file.Write("old");
  file.Close();
  // The lock goes on last, once the content is written and the file closed. ASSERT_EQ leaves only
  // this helper, so after a failure here the calling test still runs on.
  ASSERT_EQ(lowlevel::SetFileAttributes(pc, DataPath, AttrReadOnly | AttrHidden), 0);
}

struct RuleCase {
  const char* what;
  std::function<void(run::DataFile&)> open;  // nothing for a use that opens nothing
  std::function<void(run::DataFile&)> end;
  uint16_t after;          // the attributes at DataPath afterwards
  uint16_t renamed_after;  // and at RenamedPath
};

TEST(DataFile, ShouldBeArchiveWhileOpenAndHiddenAfterEveryClose) {
  const std::array<uint8_t, 3> record{'n', 'e', 'w'};
  const RuleCase cases[] = {
      {"Reset, Close", [](run::DataFile& f) { f.Reset(1); }, [](run::DataFile& f) { f.Close(); }, AttrHidden, Gone},
      {"read-only Reset, Close", [](run::DataFile& f) { f.Reset(1, true); }, [](run::DataFile& f) { f.Close(); },
       AttrHidden, Gone},
      {"Rewrite, Close", [](run::DataFile& f) { f.Rewrite(1); }, [](run::DataFile& f) { f.Close(); }, AttrHidden,
       Gone},
      {"Append, Close", [](run::DataFile& f) { f.Append(); }, [](run::DataFile& f) { f.Close(); }, AttrHidden, Gone},
      {"Rewrite, WriteWholeOrErase", [](run::DataFile& f) { f.Rewrite(3); },
       [&record](run::DataFile& f) { f.WriteWholeOrErase(record); }, AttrHidden, Gone},
      {"a file the user is told to delete", [](run::DataFile& f) { f.Reset(1); },
       [](run::DataFile& f) { f.TryCloseLeavingVisible(); }, AttrArchive, Gone},
      {"Erase", nullptr, [](run::DataFile& f) { f.Erase(); }, Gone, Gone},
      {"Rename", nullptr, [](run::DataFile& f) { f.Rename(RenamedPath); }, Gone, AttrHidden},
      {"Hide after a look", nullptr, [](run::DataFile& f) { f.Hide(); }, AttrHidden, Gone},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine machine;
    TestRun run(machine);
    Platform& pc = run.pc();
    MakeLockedFile(pc);
    run::DataFile file(pc, DataPath);
    // A nullptr in the table makes an empty std::function, which tests false. Erase, Rename and
    // Hide therefore act on the locked file without any open before them.
    if (c.open) {
      c.open(file);
      // Archive, or plain for a file just made anew.
      EXPECT_EQ(AttributesOf(pc, DataPath) & ~AttrArchive, 0) << "open";
    }
    c.end(file);
    EXPECT_EQ(AttributesOf(pc, DataPath), c.after);
    EXPECT_EQ(AttributesOf(pc, RenamedPath), c.renamed_after);
  }
}

// Rewrite has to get past the read-only attribute here too. Afterwards both the handle and the
// directory entry must be gone, with neither the old content nor the partial one left.
TEST(DataFile, ShouldLeaveNoFileWhenDiscarded) {
  TestMachine machine;
  TestRun run(machine);
  Platform& pc = run.pc();
  MakeLockedFile(pc);
  run::DataFile file(pc, DataPath);
  file.Rewrite(1);
  file.file().Write("part");
  file.Discard();
  EXPECT_FALSE(file.file().IsOpen());
  EXPECT_EQ(AttributesOf(pc, DataPath), Gone);
}

}  // namespace
}  // namespace zv::testing
