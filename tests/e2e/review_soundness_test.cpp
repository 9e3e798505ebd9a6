// Whole runs where the plain reading of a step would report a finding that
// is none, or act on data that was never read: a failed read, a damaged
// table, a missing configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/scenario_support.h"

namespace zv::scenario {
namespace {

namespace fs = std::filesystem;

struct UnreadCase {
  std::string name;
  std::vector<std::string> words;
};
void PrintTo(const UnreadCase& c, std::ostream* out) { *out << c.name; }

class ScenarioUnreadMbr : public ::testing::TestWithParam<UnreadCase> {};

// The disk image lost its sectors after the table was made: no path reads
// the MBR. Nothing of it is compared, reported as changed or stored, and the
// run says it could not be read. The answers would store it if asked.
TEST_P(ScenarioUnreadMbr, ShouldNeitherAlarmNorStoreWhatWasNotRead) {
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  const Bytes table = ReadBytes(machine.Home("VI98.TBL"));
  Truncate(machine.folder() / "disks" / "hdd.img", 100);

  const ScenarioRun run = RunScenario(machine, "Enter Right Enter Enter", GetParam().words);

  EXPECT_EQ(run.exit_code, 255) << run.err;
  EXPECT_FALSE(run.AnyDumpShows("Stealth II"));
  EXPECT_FALSE(run.AnyDumpShows("To map explicitly?"));
  EXPECT_FALSE(run.AnyDumpShows("To update the table?"));
  EXPECT_EQ(ReadBytes(machine.Home("VI98.TBL")), table);
  const std::vector<std::string> log = run.LogTexts();
  EXPECT_TRUE(LogsAny(log, "! MBR  [BIOS]:  it could not be read!"));
  EXPECT_TRUE(LogsAny(log, "! MBR  [BIOS]: not compared with the table - it could not be read"));
  EXPECT_FALSE(LogsAny(log, "@ "));
  EXPECT_FALSE(LogsAny(log, "# ALARM!"));
}

INSTANTIATE_TEST_SUITE_P(Switches, ScenarioUnreadMbr,
                         ::testing::Values(UnreadCase{"WithTheIdeRead", {"A"}},
                                           UnreadCase{"WithoutTheIdeRead", {"A", "NP"}}),
                         [](const auto& info) { return info.param.name; });

// A damaged table loads without complaint; its random bytes are no master
// boot record and never go over the disk's.
TEST(ScenarioDamagedTable, ShouldRefuseToRestoreItsRandomBytesAndSaySo) {
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  Bytes random(ReadBytes(machine.Home("VI98.TBL")).size());
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<uint8_t>((i * 131 + 7) ^ (i >> 3));
  WriteBytes(machine.Home("VI98.TBL"), random);
  const Bytes mbr = machine.HddSector(0);

  // Yes to "To map explicitly?", Restore, Yes, Ok; then the bar again.
  const ScenarioRun run = RunScenario(machine, "Enter Right Right Enter Left Enter Enter", {"A"});

  EXPECT_EQ(run.exit_code, 124) << run.err;
  EXPECT_TRUE(run.AnyDumpShows("The copy of MBR in the table is damaged!"));
  EXPECT_FALSE(run.AnyDumpShows("Restoring is conducted successfully!"));
  EXPECT_EQ(machine.HddSector(0), mbr);
  EXPECT_TRUE(LogsAny(run.LogTexts(), "! MBR is not restored - the copy in the table is damaged"));
}

// No configuration could be made (no path reaches the BIOS): a Setup toggle
// holds for this run, says it cannot be kept, and the menu goes on.
TEST(ScenarioNoConfiguration, ShouldTakeASetupToggleForThisRunAndSaySo) {
  ScenarioMachine machine;
  machine.SetTomlLine("recorded-int13 =", "recorded-int13 = \"C800:0256\"");
  AddHook(machine, "trap = \"clear\"");

  // Setup, IDE port, Yes; Ok; then Alt-X.
  const ScenarioRun run = RunScenario(machine, "Down Down Enter Down Enter Enter Enter Alt-X", {});

  EXPECT_EQ(run.exit_code, 255) << run.err;
  EXPECT_TRUE(run.AnyDumpShows("The configuration file is absent!"));
  EXPECT_TRUE(run.AnyDumpShows("The setting holds for this run only."));
  EXPECT_FALSE(run.final.Shows("Runtime error"));
  EXPECT_FALSE(fs::exists(machine.Home("VI98.CFG")));
}

// Files not checked are not files without a change: with no file table
// and its creation declined, the screen and the log say they were not
// checked.
TEST(ScenarioNoFileTable, ShouldSayTheFilesWereNotChecked) {
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  fs::remove(machine.Home("VI98F.TBL"));

  // No to "Create table ?"; Esc at the results (menu mode), then Alt-X.
  const ScenarioRun run = RunScenario(machine, "Down Enter Right Enter Esc Alt-X", {});

  EXPECT_EQ(run.exit_code, 255) << run.err;
  EXPECT_TRUE(run.AnyDumpShows("Files are not checked!"));
  EXPECT_FALSE(run.AnyDumpShows("Files analyze          Ok!"));
  EXPECT_TRUE(LogsAny(run.LogTexts(), "! FILE       :  The files are not checked"));
  EXPECT_FALSE(LogsAny(run.LogTexts(), "FILE       :  There are no changed files"));
  EXPECT_FALSE(fs::exists(machine.Home("VI98F.TBL")));
}

}  // namespace
}  // namespace zv::scenario
