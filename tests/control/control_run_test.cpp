#include "control/control_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui/step_line.h"
#include "control/system_table.h"
#include "files/file_check.h"
#include "support/test_machine.h"
#include "ui/message_dialog.h"

namespace zv::testing {
namespace {

using ui::Mark;
using ui::MarkAttribute;

constexpr int MarkColumn = 36;  // column 34 of the analyze window's interior
constexpr int AdvancedMarkColumn = 72;

// Screen bytes of a row, as the program wrote them (code page 866).
std::string ScreenBytes(const TestRun& run, int row, int column, int count) {
  std::string bytes;
  for (int c = column; c < column + count; ++c) bytes += static_cast<char>(run.Char(row, c));
  return bytes;
}

// The interior of the analyze window after a pass with nothing to report:
// each step on its own row, its mark ("\xFB" is the check mark) between the
// brackets in columns 33-35; column 36 holds the blank that begins the next
// caption, or the window's own blank after the memory line and the last one.
const std::vector<std::string> AnalyzeRows = {
    " Load and check table           [\xFB] ",
    " Loading internal base          [\xFB] ",
    " Load MasterBootRecord (bios)   [\xFB] ",
    " Load MasterBootRecord (i13h)   [\xFB] ",
    " Load MasterBootRecord (i25h)   [\xFB] ",
    " Check memory                   [\xFB] ",
    " Search Stealth-algoritm        [\xFB] ",
    " Load BOOT Record        (bios) [\xFB] ",
    " Load BOOT Record        (i13h) [\xFB] ",
    " Search Stealth (BOOT Record)   [\xFB] ",
    " Matching data                  [\xFB] ",
    " Check files                    [\xFB] ",
    " Check flopy A:                 [\xFB] ",
};

const std::vector<std::string> AdvancedRows = {
    "Load MBR (IDE port)     [\xFB]",
    "Search StealthII virus  [\xFB]",
    "Load FLASH-Memory       [\xFB]",
    "Load CMOS-Memory        [\xFB]",
};

// What start-up leaves behind for a pass: the program's folder, the ROM
// disk entry of the configuration (the reads go through it) and the
// message dialog.
void StartedUp(TestRun& run) {
  run.kit().crt().TextMode(3);
  Program& program = run.program();
  program.HomeDir = "C:\\ZV\\";
  program.BiosEntry = {0xF000, 0xEC59};
  ui::InitMessageDialog(program);
}

// A new machine has no file table yet: the check asks to make one, and the
// pass's tests answer Yes.
constexpr const char* MakeTheFileTable = "Enter";

// A pass's steps inside freshly opened windows, on a machine in text mode 3,
// the start-up having left the program's state as `prepare` sets it. The
// windows stay open so the test can read them.
class OpenPass {
 public:
  explicit OpenPass(const TestMachine& machine, const std::function<void(Program&)>& prepare = {})
      : run_(machine, MakeTheFileTable) {
    StartedUp(run_);
    // A table that agrees with the disk, as one stored on an earlier run
    // would; the table step may load or make its own over it.
    const std::vector<uint8_t> mbr = machine.ReadHddSector(0);
    std::copy(mbr.begin(), mbr.end(), run_.program().SystemTable.begin() + control::TableMbrImageOffset);
    if (prepare) prepare(run_.program());
    windows_ = control::OpenControlWindows(run_.program());
  }
  void Steps() { control::RunControlSteps(run_.program()); }
  void Close() { control::CloseControlWindows(run_.program(), windows_); }
  TestRun& run() { return run_; }

 private:
  TestRun run_;
  control::ControlWindows windows_;
};

TEST(ControlRun, ShouldDrawEveryStepOnItsOwnRowWithAGreenMarkWhenNothingIsFound) {
  TestMachine machine;
  OpenPass pass(machine);
  pass.Steps();
  TestRun& run = pass.run();

  for (int i = 0; i < 13; ++i) {
    const int row = 5 + i;
    EXPECT_EQ(ScreenBytes(run, row, 3, 36), AnalyzeRows[static_cast<size_t>(i)]) << "row " << row;
    EXPECT_EQ(run.Attr(row, MarkColumn), MarkAttribute(Mark::Ok)) << "row " << row;
    EXPECT_EQ(run.Attr(row, 4), 0x1E) << "caption of row " << row;
  }
  for (int i = 0; i < 4; ++i) {
    const int row = 5 + i;
    EXPECT_EQ(ScreenBytes(run, row, 47, 27), AdvancedRows[static_cast<size_t>(i)]) << "row " << row;
    EXPECT_EQ(run.Attr(row, AdvancedMarkColumn), MarkAttribute(Mark::Ok)) << "row " << row;
    EXPECT_EQ(run.Attr(row, 47), 0x1E) << "caption of row " << row;
    EXPECT_EQ(ScreenBytes(run, row, 46, 1), " ");
    EXPECT_EQ(ScreenBytes(run, row, 74, 1), " ");
  }
  // The last step leaves the cursor after its brackets: nothing scrolled.
  EXPECT_EQ(run.kit().cursor().Row(), 17);
  EXPECT_EQ(run.kit().cursor().Column(), 38);
}

TEST(ControlRun, ShouldOpenBothWindowsFramedWithHeadersAndShadows) {
  TestMachine machine;
  OpenPass pass(machine);
  TestRun& run = pass.run();

  EXPECT_NE(run.Row(4).find("[ Analyze disk ]"), std::string::npos) << run.Row(4);
  EXPECT_NE(run.Row(4).find("[ Advanced analyze ]"), std::string::npos) << run.Row(4);
  const int header = static_cast<int>(ScreenBytes(run, 4, 1, 80).find("[ Advanced analyze ]")) + 1;
  EXPECT_EQ(run.Attr(4, header), 0x1F);
  for (const auto& [row, column] : std::vector<std::pair<int, int>>{{4, 2}, {18, 39}, {4, 45}, {9, 75}}) {
    EXPECT_EQ(run.Attr(row, column), 0x1F) << "frame at " << row << "," << column;
    EXPECT_NE(run.Char(row, column), ' ') << "frame at " << row << "," << column;
  }
  // Shadows: one column right of each window, one row below it.
  EXPECT_EQ(run.Attr(10, 40), toolkit::ShadowAttribute);
  EXPECT_EQ(run.Attr(19, 20), toolkit::ShadowAttribute);
  EXPECT_EQ(run.Attr(6, 76), toolkit::ShadowAttribute);
  EXPECT_EQ(run.Attr(10, 60), toolkit::ShadowAttribute);
  // The analyze window's interior is where the run's text goes.
  EXPECT_EQ(run.kit().crt().Bounds(), (toolkit::Rect{3, 5, 38, 17}));
  EXPECT_EQ(run.kit().cursor().Row(), 5);
  EXPECT_EQ(run.kit().cursor().Column(), 3);
}

struct FindingCase {
  const char* name;
  std::function<void(const TestMachine&)> machine;
  std::function<void(Program&)> program;
  std::vector<std::pair<int, int>> off;   // cells whose mark is drawn black on blue
  std::vector<std::pair<int, int>> warn;  // cells whose mark is red
};

TEST(ControlRun, ShouldShowSkippedAndOddStepsWhileTheOthersStayGreen) {
  const std::vector<FindingCase> cases = {
      {"IDE ports skipped", {}, [](Program& p) { p.SkipIdeRead = true; }, {{5, 72}, {6, 72}}, {}},
      {"drive A: skipped", {}, [](Program& p) { p.SkipDriveA = true; }, {{17, 36}}, {}},
      {"639 KB of base memory",
       [](const TestMachine& m) { m.SetTomlLine("base-memory-kb", "base-memory-kb = 639"); },
       {},
       {},
       {{10, 36}}},
  };
  for (const FindingCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    if (c.machine) c.machine(machine);
    OpenPass pass(machine, c.program);
    pass.Steps();
    TestRun& run = pass.run();

    std::vector<std::pair<int, int>> marks;
    for (int row = 5; row <= 17; ++row) marks.emplace_back(row, MarkColumn);
    for (int row = 5; row <= 8; ++row) marks.emplace_back(row, AdvancedMarkColumn);
    for (const auto& cell : marks) {
      Mark expected = Mark::Ok;
      if (std::find(c.off.begin(), c.off.end(), cell) != c.off.end()) expected = Mark::Off;
      if (std::find(c.warn.begin(), c.warn.end(), cell) != c.warn.end()) expected = Mark::Warn;
      EXPECT_EQ(run.Attr(cell.first, cell.second), MarkAttribute(expected))
          << "mark at " << cell.first << "," << cell.second;
      EXPECT_EQ(run.Char(cell.first, cell.second), 0xFB) << "mark at " << cell.first << "," << cell.second;
    }
    // A skipped or odd step keeps its caption and the rows after it in place.
    for (int i = 0; i < 13; ++i) {
      std::string caption = AnalyzeRows[static_cast<size_t>(i)];
      EXPECT_EQ(ScreenBytes(run, 5 + i, 3, 32), caption.substr(0, 32)) << "row " << 5 + i;
    }
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(ScreenBytes(run, 5 + i, 47, 24), AdvancedRows[static_cast<size_t>(i)].substr(0, 24));
    }
  }
}

TEST(ControlRun, ShouldWarnOnMatchingDataWhenAnyByteDiffersFromTheTable) {
  struct MatchCase {
    const char* name;
    int changed_byte;  // -1: none
    Mark expected;
    bool read = true;  // the BIOS copy was read in this pass
  };
  const std::vector<MatchCase> cases = {
      {"same sector", -1, Mark::Ok},
      {"first byte differs", 0, Mark::Warn},
      {"last byte differs", 511, Mark::Warn},
      // A copy left from before is neither a match nor a change.
      {"same bytes, but not read in this pass", -1, Mark::Off, false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    OpenPass pass(machine, [&c](Program& p) {
      for (size_t i = 0; i < 512; ++i) {
        p.Snapshot.MbrBios[i] = static_cast<uint8_t>(i * 7 + 1);
        p.SystemTable[control::TableMbrImageOffset + i] = static_cast<uint8_t>(i * 7 + 1);
      }
      // Bytes next to the image must not take part.
      p.SystemTable[control::TableMbrImageOffset - 1] = 0xEE;
      p.SystemTable[control::TableMbrImageOffset + 512] = 0xEE;
      if (c.changed_byte >= 0) p.Snapshot.MbrBios[static_cast<size_t>(c.changed_byte)] ^= 0x01;
      p.Snapshot.MbrBiosRead = c.read;
    });
    TestRun& run = pass.run();
    // Where the step before it leaves the cursor: just after its brackets.
    run.kit().crt().GotoXY(36, 1);
    control::StepMatchingData(run.program());

    EXPECT_EQ(ScreenBytes(run, 6, 3, 36), " Matching data                  [\xFB] ");
    EXPECT_EQ(run.Attr(6, MarkColumn), MarkAttribute(c.expected));
  }
}

TEST(ControlRun, ShouldGiveTheScreenBackByteForByteAndComputeTheSkipFlags) {
  TestMachine machine;
  TestRun run(machine, MakeTheFileTable);
  StartedUp(run);
  toolkit::Screen& screen = run.kit().screen();
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      screen.WriteCell(row, column, {static_cast<uint8_t>(row * 80 + column), static_cast<uint8_t>(row * 3 + column)});
    }
  }
  run.kit().crt().Window(10, 20, 70, 24);
  run.kit().crt().SetTextAttr(0x4E);
  run.kit().crt().GotoXY(5, 3);
  const toolkit::TextWindowState text_before = run.kit().crt().Save();
  const toolkit::CursorState cursor_before = run.kit().cursor().Save();
  const std::vector<uint8_t> before(run.pc().Screen().cells.begin(), run.pc().Screen().cells.end());

  Program& program = run.program();
  program.SwitchNP = true;
  program.SwitchNF = true;
  control::RunControl(program);

  // All but the file check's window, which leaves its last word behind
  // where the progress windows did not cover it.
  std::vector<uint8_t> after(run.pc().Screen().cells.begin(), run.pc().Screen().cells.end());
  for (int row = files::CheckWindowRect.top; row <= files::CheckWindowRect.bottom; ++row) {
    for (int column = files::CheckWindowRect.left; column <= files::CheckWindowRect.right; ++column) {
      const size_t at = static_cast<size_t>((row - 1) * 160 + (column - 1) * 2);
      after[at] = before[at];
      after[at + 1] = before[at + 1];
    }
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(run.kit().crt().Save(), text_before);
  EXPECT_EQ(run.kit().cursor().Save(), cursor_before);
  EXPECT_EQ(run.kit().windows().Count(), 0u);
  // The switches given on the command line count for this pass.
  EXPECT_TRUE(program.SkipIdeRead);
  EXPECT_TRUE(program.SkipDriveA);
}

}  // namespace
}  // namespace zv::testing
