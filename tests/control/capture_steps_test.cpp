/*
 * Drives the steps that read the master boot record and the boot record in several ways, on a
 * simulated machine whose disk, drive and DOS version a test sets up first. A test prepares the
 * machine, builds a run on it, calls StartPass and then the steps, and afterwards compares the
 * marks on the screen, the sectors in Snapshot, the dump files and the log. Steps called one after
 * another share the text cursor, so their order decides the row of each mark. The alarm is checked
 * twice, once stopped at its warning and once through a whole run of the program.
 */
#include "control/capture_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lowlevel/platform.h"
#include "control/control_run.h"
#include "ui/step_line.h"
#include "lowlevel/dos_runtime.h"
#include "lowlevel/ide_port_recorder.h"
#include "lowlevel/sector_paths.h"
#include "run/log_file.h"
#include "support/test_machine.h"
#include "ui/message_dialog.h"

namespace zv::testing {
namespace {

using ui::Mark;
using ui::MarkAttribute;

// StartPass leaves the cursor in screen row 5, the first row of the analyze window, so the next
// caption lands in row 6.
constexpr int StepRow = 6;          // the row a step lands on after the one before it
// The window's interior begins at screen column 3, so its column 34 is 3 + 34 - 1 = 36.
constexpr int StepMarkColumn = 36;  // column 34 of the analyze window
constexpr int AdvancedMarkColumn = 72;
constexpr uint8_t CaptionAttribute = 0x1E;

// A sector of one repeated value stands for old contents: if a step writes to the buffer, the
// comparison with the same fill fails.
SectorBuffer Filled(uint8_t value) {
  SectorBuffer buffer;
  buffer.fill(value);
  return buffer;
}

// Both overloads give the vector type that the file and disk readers return, so sectors, notes and
// dumps compare directly.
std::vector<uint8_t> Bytes(const SectorBuffer& buffer) { return {buffer.begin(), buffer.end()}; }
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> Concat(std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// What start-up leaves for a pass (the program's folder, the ROM entry, the
// dialog, text mode 3), the pass's two windows open and the cursor where the
// step before leaves it: just after its brackets in the first row.
void StartPass(Program& program) {
  // The text mode is set before the windows are opened, and the cursor is placed last because its
  // position counts from the window that is then current.
  program.kit.crt().TextMode(3);
  program.HomeDir = "C:\\ZV\\";
  program.BiosEntry = {0xF000, 0xEC59};
  program.StartDate = {1999, 12, 7, 2};
  ui::InitMessageDialog(program);
  control::OpenControlWindows(program);
  program.kit.crt().TextColor(ui::StepCaptionColour);
  // Column 36 is the last one of the interior. The blank that begins the next caption fills it,
  // and the rest of the caption wraps to the next row.
  program.kit.crt().GotoXY(36, 1);
}

// A step's mark: its attribute, or nothing when the brackets stayed empty.
std::optional<Mark> MarkAt(TestRun& run, int row, int column) {
  if (run.Char(row, column) != 0xFB) return std::nullopt;
  // Mark has a fixed uint8_t base, so it can hold whatever attribute is on the screen; a wrong
  // colour simply equals none of the expected marks.
  return static_cast<Mark>(run.Attr(row, column));
}

// The caption of an advanced row up to its opening bracket.
std::string ScreenText(TestRun& run, int row) {
  std::string text;
  // Columns 47 to 71 are 25 characters, ending with the "["; the mark itself, in column 72, is
  // left to MarkAt.
  for (int column = 47; column <= 71; ++column) text += static_cast<char>(run.Char(row, column));
  return text;
}

// The start value 0xFFFF differs from the attributes the tests expect, so a call that fails
// without setting it cannot pass for a match.
uint16_t Attributes(TestRun& run, const std::string& name) {
  uint16_t attributes = 0xFFFF;
  EXPECT_EQ(lowlevel::GetFileAttributes(run.pc(), "C:\\ZV\\" + name, attributes), 0) << name;
  return attributes;
}

// Splits at LF and drops the CR before it. The LF that ends the file adds no empty line, so back()
// is the last line logged.
std::vector<std::string> Lines(const std::vector<uint8_t>& bytes) {
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The text of a log line after its date and time.
std::string LogText(const std::string& line) { return line.size() > 20 ? line.substr(20) : ""; }

// The tail is the text expected right after the 512 bytes of the sector; when it is empty, the
// dump must end with the sector.
struct DosCase {
  const char* version;
  std::string tail;
};

// The note belongs to the file only: Snapshot must hold the bare sector. For DOS 6.22 the note has
// 13 characters, which makes 512 + 13 = 525 bytes.
TEST(CaptureSteps, ShouldDumpTheBiosMbrWithANoteOfTheRunningDos) {
  const std::vector<DosCase> cases = {
      {"6.22", " OS: DOS 6.22"},         // 525 bytes
      {"7.10", " OS: MS Windows'9x "},   // 531 bytes
      {"5.0", " OS: DOS 5.0"},           // 523 bytes
      {"4.01", ""},                      // the sector alone
  };
  for (const DosCase& c : cases) {
    SCOPED_TRACE(c.version);
    TestMachine machine;
    machine.SetTomlLine("version =", std::string("version = \"") + c.version + "\"");
    TestRun run(machine);
    StartPass(run.program());

    control::StepMbrBios(run.program());

    EXPECT_EQ(MarkAt(run, StepRow, StepMarkColumn), Mark::Ok);
    EXPECT_EQ(Bytes(run.program().Snapshot.MbrBios), machine.ReadHddSector(0));
    const std::vector<uint8_t> dump = ReadFileBytes(machine.Home("BIOSMBR.SEC"));
    EXPECT_EQ(dump.size(), 512 + c.tail.size());
    EXPECT_EQ(dump, Concat(machine.ReadHddSector(0), Bytes(c.tail)));
    // The whole attribute value is compared, so a read-only or archive bit beside the hidden one
    // would fail the test.
    EXPECT_EQ(Attributes(run, "BIOSMBR.SEC"), lowlevel::AttrHidden);
  }
}

// The boot record of the test disk is sector 63. The dump is compared whole, so a note of the DOS
// version like the one in the other dump would fail here.
TEST(CaptureSteps, ShouldDumpTheBiosBootRecordAlone) {
  TestMachine machine;
  TestRun run(machine);
  StartPass(run.program());

  control::StepBootBios(run.program());

  EXPECT_EQ(MarkAt(run, StepRow, StepMarkColumn), Mark::Ok);
  EXPECT_EQ(ReadFileBytes(machine.Home("BIOSBOOT.SEC")), machine.ReadHddSector(63));
  EXPECT_EQ(Attributes(run, "BIOSBOOT.SEC"), lowlevel::AttrHidden);
}

TEST(CaptureSteps, ShouldReplaceOlderDumpsEvenHiddenAndReadOnly) {
  TestMachine machine;
  // At 700 bytes the old files are longer than both new dumps (525 and 512), so a step that wrote
  // over them without cutting them off would leave 0xEE bytes at the end.
  WriteFileBytes(machine.Home("BIOSMBR.SEC"), std::vector<uint8_t>(700, 0xEE));
  WriteFileBytes(machine.Home("BIOSBOOT.SEC"), std::vector<uint8_t>(700, 0xEE));
  TestRun run(machine);
  for (const char* name : {"C:\\ZV\\BIOSMBR.SEC", "C:\\ZV\\BIOSBOOT.SEC"}) {
    // The attributes are set through the run's own DOS calls, which is why the files are written
    // first and hidden only once the run exists.
    ASSERT_EQ(lowlevel::SetFileAttributes(run.pc(), name, lowlevel::AttrHidden | lowlevel::AttrReadOnly), 0);
  }
  StartPass(run.program());

  control::StepMbrBios(run.program());
  control::StepBootBios(run.program());

  EXPECT_EQ(ReadFileBytes(machine.Home("BIOSMBR.SEC")), Concat(machine.ReadHddSector(0), Bytes(" OS: DOS 6.22")));
  EXPECT_EQ(ReadFileBytes(machine.Home("BIOSBOOT.SEC")), machine.ReadHddSector(63));
  EXPECT_EQ(Attributes(run, "BIOSMBR.SEC"), lowlevel::AttrHidden);
  EXPECT_EQ(Attributes(run, "BIOSBOOT.SEC"), lowlevel::AttrHidden);
}

TEST(CaptureSteps, ShouldKeepTheOlderDumpsWhenTheBiosReadsFail) {
  TestMachine machine;
  // The old dumps have the sizes of real ones, 525 and 512 bytes, so only their contents can show
  // that a step replaced them.
  const std::vector<uint8_t> old_mbr(525, 0x4D);
  const std::vector<uint8_t> old_boot(512, 0x42);
  WriteFileBytes(machine.Home("BIOSMBR.SEC"), old_mbr);
  WriteFileBytes(machine.Home("BIOSBOOT.SEC"), old_boot);
  TestRun run(machine);
  Program& program = run.program();
  StartPass(program);
  program.BiosEntry = {};  // nowhere to call: every direct read fails
  program.Snapshot.MbrBios = Filled(0x11);
  program.Snapshot.BootBios = Filled(0x22);

  control::StepMbrBios(program);
  control::StepBootBios(program);

  // The two failures look different: the master boot record step draws a black mark, while the
  // boot record step leaves the blank between its brackets.
  EXPECT_EQ(MarkAt(run, StepRow, StepMarkColumn), Mark::Off);
  EXPECT_EQ(MarkAt(run, StepRow + 1, StepMarkColumn), std::nullopt) << "a failed boot-record read has no mark";
  EXPECT_EQ(run.Char(StepRow + 1, StepMarkColumn), ' ');
  EXPECT_EQ(ReadFileBytes(machine.Home("BIOSMBR.SEC")), old_mbr);
  EXPECT_EQ(ReadFileBytes(machine.Home("BIOSBOOT.SEC")), old_boot);
  EXPECT_EQ(program.Snapshot.MbrBios, Filled(0x11));
  EXPECT_EQ(program.Snapshot.BootBios, Filled(0x22));
}

// An empty function leaves the machine as it is, and nullopt in the marks means that nothing was
// drawn between the brackets.
struct ReadMarkCase {
  const char* name;
  std::function<void(const TestMachine&)> machine;
  std::vector<std::optional<Mark>> marks;  // MBR bios, i13h, i25h, BOOT bios, i13h
};

TEST(CaptureSteps, ShouldMarkEveryReadAsItWent) {
  // Cutting the image to 512 bytes keeps sector 0 readable but puts sector 63 past the end, so
  // only the boot record reads fail; at 0 bytes both sectors are gone.
  const std::vector<ReadMarkCase> cases = {
      {"all reads succeed", {}, {Mark::Ok, Mark::Ok, Mark::Ok, Mark::Ok, Mark::Ok}},
      {"a disk of one sector",
       [](const TestMachine& m) { std::filesystem::resize_file(m.folder() / "disks/hdd.img", 512); },
       {Mark::Ok, Mark::Ok, Mark::Ok, std::nullopt, std::nullopt}},
      {"an empty disk",
       [](const TestMachine& m) { std::filesystem::resize_file(m.folder() / "disks/hdd.img", 0); },
       {Mark::Off, Mark::Off, Mark::Off, std::nullopt, std::nullopt}},
  };
  for (const ReadMarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    if (c.machine) c.machine(machine);
    TestRun run(machine);
    Program& program = run.program();
    StartPass(program);

    // The order must match the marks of the case: each step draws one row below the step before
    // it, so the five marks stand in rows 6 to 10.
    control::StepMbrBios(program);
    control::StepMbrInt13(program);
    control::StepMbrInt25(program);
    control::StepBootBios(program);
    control::StepBootInt13(program);

    for (size_t i = 0; i < c.marks.size(); ++i) {
      EXPECT_EQ(MarkAt(run, StepRow + static_cast<int>(i), StepMarkColumn), c.marks[i]) << "step " << i;
    }
    // A dump file may exist only where its BIOS read succeeded; the other reads leave no trace in
    // these two files.
    EXPECT_EQ(std::filesystem::exists(machine.Home("BIOSMBR.SEC")), c.marks[0] == Mark::Ok);
    EXPECT_EQ(std::filesystem::exists(machine.Home("BIOSBOOT.SEC")), c.marks[3] == Mark::Ok);
  }
}

struct IdeStepCase {
  const char* name;
  std::function<void(const TestMachine&)> machine;
  bool skip_ide;
  std::optional<Mark> ide_row;
  std::optional<Mark> stealth_row;
};

// The test is only marked done when the drive delivered its own copy: a
// drive that is absent or never ready leaves the row empty, not green.
TEST(CaptureSteps, ShouldPassTheStealthTwoTestWithoutAlarmWhereTheDriveCannotTell) {
  // Changes the disk itself, so the BIOS and the drive agree on the sector and only the mark of
  // the IDE row depends on its first byte.
  const auto first_byte_zero = [](const TestMachine& m) {
    std::vector<uint8_t> mbr = m.ReadHddSector(0);
    mbr[0] = 0x00;
    m.WriteHddSector(0, mbr);
  };
  const std::vector<IdeStepCase> cases = {
      {"drive answers", {}, false, Mark::Ok, Mark::Ok},
      {"sector starts with 00h", first_byte_zero, false, std::nullopt, Mark::Ok},
      {"no device on the cable", [](const TestMachine& m) { m.SetTomlLine("ide =", "ide = \"none\""); }, false,
       std::nullopt, Mark::Off},
      {"drive busy for ever", [](const TestMachine& m) { m.SetTomlLine("ide-busy =", "ide-busy = true"); }, false,
       std::nullopt, Mark::Off},
      {"IDE reading switched off", [](const TestMachine& m) { m.SetTomlLine("ide-busy =", "ide-busy = true"); }, true,
       Mark::Off, Mark::Off},
  };
  for (const IdeStepCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    if (c.machine) c.machine(machine);
    TestRun run(machine);
    IdePortRecorder ports(run.pc());
    // The steps run on a second Program built over the recorder, so that port accesses are noted,
    // while its screen output still goes to the kit that run reads back.
    Program program(ports, run.kit());
    StartPass(program);
    program.SkipIdeRead = c.skip_ide;
    // The stealth test compares against the BIOS copy, so that copy has to be read before the step
    // is called.
    ASSERT_TRUE(lowlevel::ReadMbrBios(program));
    program.Snapshot.MbrIde = Filled(0x99);

    control::StepIdeAndStealth(program);

    EXPECT_EQ(ScreenText(run, 5), "Load MBR (IDE port)     [");
    EXPECT_EQ(ScreenText(run, 6), "Search StealthII virus  [");
    EXPECT_EQ(run.Attr(5, 47), CaptionAttribute);
    EXPECT_EQ(run.Attr(6, 47), CaptionAttribute);
    EXPECT_EQ(MarkAt(run, 5, AdvancedMarkColumn), c.ide_row);
    EXPECT_EQ(MarkAt(run, 6, AdvancedMarkColumn), c.stealth_row);
    if (c.skip_ide) {
      EXPECT_FALSE(ports.Touched());
      EXPECT_EQ(program.Snapshot.MbrIde, Filled(0x99));
    } else {
      // This holds without a drive answer too: with no device or a busy one, MbrIde still ends up
      // equal to the BIOS copy, and the fill of 0x99 is gone.
      EXPECT_EQ(program.Snapshot.MbrIde, program.Snapshot.MbrBios);
    }
  }
}

// A disguise that even the ROM entry returns for the master boot record:
// only the drive's own ports still see the disk.
void HideTheMbrInsideTheBios(const TestMachine& machine) {
  std::vector<uint8_t> disguise = machine.ReadHddSector(0);
  // The partition table starts at 0x1BE and the type is byte 4 of an entry, so this is offset
  // 0x1C2. XOR with a nonzero value always changes it, and one differing byte has to be enough for
  // the alarm.
  disguise[0x1BE + 4] ^= 0x55;  // a partition type changed
  WriteFileBytes(machine.folder() / "disguise.sec", disguise);
  machine.SetTomlLine("stealth-mbr =", "stealth-mbr = \"disguise.sec\"");
}

TEST(CaptureSteps, ShouldSoundTheStealthTwoAlarmAndWaitForTheWarningToBeRead) {
  TestMachine machine;
  HideTheMbrInsideTheBios(machine);
  TestRun run(machine);  // no keys: the run stops where the program waits
  Program& program = run.program();
  StartPass(program);
  run::OpenLog(program);
  ASSERT_TRUE(lowlevel::ReadMbrBios(program));
  // Tones are counted from here, so sounds made before the step do not enter into the two bells
  // expected.
  const size_t tones_before = run.pc().Tones().size();

  // The halt is thrown when the program asks for a key that is not there; the screen and the log
  // then stay as they were at the warning.
  EXPECT_THROW(control::StepIdeAndStealth(program), MachineHalt);

  EXPECT_EQ(MarkAt(run, 5, AdvancedMarkColumn), Mark::Ok) << "the drive did deliver its sector";
  EXPECT_EQ(MarkAt(run, 6, AdvancedMarkColumn), Mark::Alarm);
  EXPECT_EQ(run.pc().Tones().size(), tones_before + 2) << "two bells";
  const std::string screen = run.Text();
  for (const char* text : {"Active Stealth II virus !!!", "The further operation represents danger!", " Warning! "}) {
    EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  }
  // Nothing is logged before the user has closed the warning.
  const std::vector<std::string> log = Lines(ReadFileBytes(machine.Home("VI98.LOG")));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(LogText(log.back()), "# Log file open");
}

TEST(CaptureSteps, ShouldEndTheRunWithCriticalError170AfterTheWarning) {
  TestMachine machine;
  HideTheMbrInsideTheBios(machine);

  // The one Enter closes the warning. The run must then end by itself: keys_used_up would be true
  // if it had stopped waiting for another key.
  const RunResult result = RunWholeProgram(machine, "A", "Enter");

  EXPECT_EQ(result.exit_code, 170);
  EXPECT_FALSE(result.keys_used_up);
  EXPECT_NE(result.screen.find("Is active Stealth II virus! The further operation is impossible!"), std::string::npos)
      << result.screen;
  const std::vector<std::string> log = Lines(ReadFileBytes(machine.Home("VI98.LOG")));
  // Fewer than three lines would make end() - 3 point before the start of the log, so the test
  // stops here in that case.
  ASSERT_GE(log.size(), 3u);
  const std::vector<std::string> last(log.end() - 3, log.end());
  EXPECT_EQ(LogText(last[0]), "! Active Stealth II virus!");
  EXPECT_EQ(LogText(last[1]), "! The further operation represents danger!");
  EXPECT_EQ(LogText(last[2]), "# ALARM! Exit with the code of an error 170");
}

// Whatever the IDE side does, a machine whose BIOS tells the truth finishes
// its automatic pass normally.
TEST(CaptureSteps, ShouldFinishAnAutomaticPassWithoutAlarmWhateverTheIdeSideDoes) {
  const std::vector<std::pair<const char*, std::function<void(const TestMachine&)>>> cases = {
      {"drive answers", {}},
      {"no device on the cable", [](const TestMachine& m) { m.SetTomlLine("ide =", "ide = \"none\""); }},
      {"drive busy for ever", [](const TestMachine& m) { m.SetTomlLine("ide-busy =", "ide-busy = true"); }},
  };
  for (const auto& [name, prepare] : cases) {
    SCOPED_TRACE(name);
    TestMachine machine;
    // The first case has an empty function, and calling one would throw std::bad_function_call.
    if (prepare) prepare(machine);

    // Enter answers the question of a first pass whether to make the file
    // table.
    const RunResult result = RunWholeProgram(machine, "A", "Enter");

    EXPECT_EQ(result.exit_code, 255) << result.screen;
    const std::vector<uint8_t> log = ReadFileBytes(machine.Home("VI98.LOG"));
    EXPECT_EQ(std::string(log.begin(), log.end()).find("Stealth II"), std::string::npos);
    // 525 bytes are the sector and the 13 characters of " OS: DOS 6.22", so the dump step did its
    // full work in this pass.
    EXPECT_EQ(ReadFileBytes(machine.Home("BIOSMBR.SEC")).size(), 525u);
  }
}

}  // namespace
}  // namespace zv::testing
