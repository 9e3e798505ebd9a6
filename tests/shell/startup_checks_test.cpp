/*
 * Tests how the program finds out which environment it runs in, and the checks it then makes:
 * refusals, the debug report and the Int13h warning. A test edits the settings of a TestMachine
 * and then usually looks at it in two ways. RunToHalt stops a run at its first key wait, so that
 * the screen can be read; RunWholeProgram plays keys through to an exit code, after which the
 * files left behind are checked. Those files outlive a run, so a configuration or dump made by one
 * run is there for the next one on the same machine.
 */
#include "shell/startup_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lowlevel/platform.h"
#include "shell/main_line.h"
#include "support/test_machine.h"

namespace zv::testing {
namespace {

bool Shows(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

std::string TrimmedRow(const TestRun& run, int row) {
  std::string line = run.Row(row);
  // On a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the whole line is
  // erased and the result is an empty string.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string ReadText(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Callers pass bare segment:offset text such as C800:0256; the quotes TOML needs around a string
// are added here.
void SetRecordedInt13(const TestMachine& machine, const std::string& address) {
  machine.SetTomlLine("recorded-int13 =", "recorded-int13 = \"" + address + "\"");
}

void SetEnvironment(const TestMachine& machine, const std::string& environment) {
  machine.SetTomlLine("environment =", "environment = \"" + environment + "\"");
}

// Bytes that differ from offset to offset, so a dump taken from the wrong
// place or of the wrong length shows.
std::vector<uint8_t> KnownBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  // The i / 256 term shifts the pattern by one per 256 bytes: offset 0 gives 3 and offset 256
  // gives 4. With i * 7 alone both would give 3, and a dump starting 256 bytes off would look
  // right.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 256 + 3) & 0xFF);
  return bytes;
}

// A block at C800:0000 that runs on past the kilobyte the dump takes.
std::vector<uint8_t> PlaceUpperMemoryBlock(const TestMachine& machine) {
  const std::vector<uint8_t> bytes = KnownBytes(1536);
  WriteFileBytes(machine.folder() / "umb.bin", bytes);
  machine.AppendToml("[[memory]]\naddress = \"C800:0000\"\nfile = \"umb.bin\"");
  // The last 512 bytes are left out of the expected dump, so one that ran on to the end of the
  // block would fail the comparison.
  return {bytes.begin(), bytes.begin() + 1024};
}

// A first run on a clean PC makes the configuration with the entry the
// trace finds in the ROM.
void MakeConfiguration(const TestMachine& machine) {
  // A failed ASSERT leaves only this helper: the calling test is marked as failed but runs on.
  ASSERT_EQ(RunWholeProgram(machine, "", "Alt-X").exit_code, 255);
  ASSERT_TRUE(std::filesystem::exists(machine.Home("VI98.CFG")));
}

struct EnvironmentCase {
  std::string environment;
  uint16_t os_type;
  // The order of the two bytes depends on the environment: 22 is 0x16, so DOS 6.22 has its minor
  // number on top, while Windows 4.10 has its major number there.
  uint16_t os_version;
};

TEST(DetectOs, ShouldNameTheEnvironmentAndItsVersion) {
  const EnvironmentCase cases[] = {
      {"dos", 0, 0x1606},             // 6.22: major low, minor high
      {"windows", 1, 0x040A},         // 4.10 as Windows reports it
      {"os2", 2, 0x021E},             // the box answers 20.30: (20 div 10) x 256 + 30
      {"desqview", 3, 0},
      {"desqview-check", 4, 0},
  };
  for (const EnvironmentCase& c : cases) {
    SCOPED_TRACE(c.environment);
    TestMachine machine;
    SetEnvironment(machine, c.environment);
    TestRun run(machine);
    // 99 is not among the expected values, so a DetectOs that left a field alone would fail even
    // in the cases that expect 0.
    run.program().OsType = 99;
    run.program().OsVersion = 99;
    shell::DetectOs(run.program());
    EXPECT_EQ(run.program().OsType, c.os_type);
    EXPECT_EQ(run.program().OsVersion, c.os_version);
  }
}

TEST(DetectOs, ShouldTakeTheVersionsAsTheMachineGivesThem) {
  const EnvironmentCase cases[] = {
      {"dos", 0, 0x0005},      // DOS 5.00
      {"windows", 1, 0x030B},  // Windows 3.11
  };
  for (const EnvironmentCase& c : cases) {
    SCOPED_TRACE(c.environment);
    TestMachine machine;
    SetEnvironment(machine, c.environment);
    // Both versions are set in both cases, so the Windows case also shows which one is read: 3.11
    // gives 0x030B, with 11 as 0x0B in the low byte.
    machine.SetTomlLine("version =", "version = \"5.00\"");
    machine.SetTomlLine("windows-version =", "windows-version = \"3.11\"");
    TestRun run(machine);
    shell::DetectOs(run.program());
    EXPECT_EQ(run.program().OsType, c.os_type);
    EXPECT_EQ(run.program().OsVersion, c.os_version);
  }
}

TEST(StartupChecks, ShouldRefuseEveryMultitaskingEnvironmentBeforeTheInt13Warning) {
  for (const std::string environment : {"windows", "os2", "desqview", "desqview-check"}) {
    SCOPED_TRACE(environment);
    TestMachine machine;
    SetEnvironment(machine, environment);
    // DOS's record would bring the warning too, but the refusal comes first.
    SetRecordedInt13(machine, "C800:0256");

    TestRun waiting(machine);
    // With no keys to feed, the run ends with 124 at its first key wait and leaves the box on the
    // screen.
    EXPECT_EQ(RunToHalt(waiting), 124);
    const std::string screen = waiting.Text();
    EXPECT_TRUE(Shows(screen, "The start from Windows 95/98 is impossible!!!")) << screen;
    EXPECT_TRUE(Shows(screen, "ZV is necessary for starting from AUTOEXEC.BAT")) << screen;
    EXPECT_TRUE(Shows(screen, "Information!")) << screen;
    EXPECT_FALSE(Shows(screen, "VIRUS")) << screen;
    // The hint is 14 characters long, so 66 spaces fill the row's 80 columns.
    EXPECT_EQ(waiting.Row(24), " Ok - continue" + std::string(66, ' '));
    EXPECT_EQ(waiting.Attr(24, 1), 0x1F);
    EXPECT_EQ(waiting.Attr(24, 80), 0x1F);

    EXPECT_EQ(RunWholeProgram(machine, "", "Enter").exit_code, 30);
    EXPECT_FALSE(std::filesystem::exists(machine.Home("MEMORY.DAT")));
    EXPECT_FALSE(Shows(ReadText(machine.Home("VI98.LOG")), "! "));
  }
}

TEST(StartupChecks, ShouldRefuseWindowsNtWhenDosRecordedNoHandler) {
  TestMachine machine;
  // The environment setting is not touched here, so the refusal comes from the recorded address
  // alone.
  SetRecordedInt13(machine, "0000:0000");

  TestRun waiting(machine);
  EXPECT_EQ(RunToHalt(waiting), 124);
  const std::string screen = waiting.Text();
  EXPECT_TRUE(Shows(screen, " In Windows NT and OS/2 operation is impossible! ")) << screen;
  EXPECT_TRUE(Shows(screen, "Information!")) << screen;
  EXPECT_FALSE(Shows(screen, "Windows 95/98")) << screen;

  EXPECT_EQ(RunWholeProgram(machine, "", "Enter").exit_code, 30);
  // The entry the configuration keeps is in another segment, but the run
  // ended before that was looked at.
  EXPECT_FALSE(std::filesystem::exists(machine.Home("MEMORY.DAT")));
}

struct ReportCase {
  std::string environment;
  std::string recorded;
  std::string task_os;
  // Only the segment of the recorded address is reported: C800:0256 shows as C800.
  std::string active;
};

TEST(StartupChecks, ShouldShowTheDebugReportBeforeAnyRefusalOrWarningAndEndWith75) {
  // Without the report the second row would be refused for its environment and the fourth for its
  // missing handler, and the third has an active segment other than the loaded one.
  const ReportCase cases[] = {
      {"dos", "F000:EC59", "TaskOS: 0", "Active Int13h (biosseg): F000"},
      {"windows", "F000:EC59", "TaskOS: 1", "Active Int13h (biosseg): F000"},
      {"dos", "C800:0256", "TaskOS: 0", "Active Int13h (biosseg): C800"},
      {"dos", "0000:0000", "TaskOS: 0", "Active Int13h (biosseg): 0000"},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.environment + " " + c.recorded);
    TestMachine machine;
    SetEnvironment(machine, c.environment);
    SetRecordedInt13(machine, c.recorded);

    // The two helpers take their strings in opposite order: TestRun gets DB after the keys,
    // RunWholeProgram gets it before them.
    TestRun waiting(machine, "", "DB");
    EXPECT_EQ(RunToHalt(waiting), 124) << "the report waits for its key";
    EXPECT_EQ(TrimmedRow(waiting, 1), c.active);
    EXPECT_EQ(TrimmedRow(waiting, 2), "Loaded Int13h (biosseg): F000");
    EXPECT_EQ(TrimmedRow(waiting, 3), c.task_os);
    EXPECT_EQ(TrimmedRow(waiting, 4), "");
    EXPECT_EQ(waiting.Row(5).substr(0, 16), "Press a key ... ");
    for (int row = 6; row <= 25; ++row) EXPECT_EQ(TrimmedRow(waiting, row), "") << "row " << row;
    const std::vector<pc::Tone> alarm = {{800, 100}, {600, 100}, {400, 100}, {200, 100}, {100, 100}, {50, 100}};
    // Comparing the vectors checks order and number as well, so an extra or missing tone fails
    // too.
    EXPECT_EQ(waiting.pc().Tones(), alarm);

    EXPECT_EQ(RunWholeProgram(machine, "DB", "x").exit_code, 75);
    EXPECT_FALSE(std::filesystem::exists(machine.Home("MEMORY.DAT")));
  }
}

TEST(StartupChecks, ShouldWarnOfAnInt13hInAnotherSegmentLogItAndDumpItsFirstKilobyte) {
  TestMachine machine;
  // The configuration is made before the recorded address changes, so that its run gets to the
  // menu and out again with Alt-X alone.
  MakeConfiguration(machine);
  const std::vector<uint8_t> expected = PlaceUpperMemoryBlock(machine);
  SetRecordedInt13(machine, "C800:0256");

  TestRun waiting(machine);
  EXPECT_EQ(RunToHalt(waiting), 124);
  const std::string screen = waiting.Text();
  EXPECT_TRUE(Shows(screen, "In memory to C800:0256 possible VIRUS !")) << screen;
  EXPECT_TRUE(Shows(screen, "Address of the Int13h was changed!")) << screen;
  EXPECT_TRUE(Shows(screen, "Warning!")) << screen;
  EXPECT_EQ(waiting.Row(24), " Ok - continue" + std::string(66, ' '));
  EXPECT_FALSE(std::filesystem::exists(machine.Home("MEMORY.DAT"))) << "written only after the box";

  // After Ok the start-up goes on to the menu.
  EXPECT_EQ(RunWholeProgram(machine, "", "Enter Alt-X").exit_code, 255);
  // The dump begins at offset 0 of the handler's segment, not at the handler. Taken from
  // C800:0256, which is offset 598, it would start with 95 instead of 3.
  EXPECT_EQ(ReadFileBytes(machine.Home("MEMORY.DAT")), expected);
  const std::string log = ReadText(machine.Home("VI98.LOG"));
  const size_t first = log.find(" ! In memory to C800:0256 possible VIRUS !\r\n");
  const size_t second = log.find(" ! Address of the Int13h was changed!\r\n");
  // Both finds must succeed before the positions are compared: npos is the largest size_t, so a
  // missing second message would otherwise pass as the later one.
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second);
}

TEST(StartupChecks, ShouldReplaceTheDumpOfAnEarlierWarning) {
  TestMachine machine;
  MakeConfiguration(machine);
  const std::vector<uint8_t> expected = PlaceUpperMemoryBlock(machine);
  SetRecordedInt13(machine, "C800:0256");
  // A longer file first; then the dump the first run left, hidden as the
  // program leaves its files.
  WriteFileBytes(machine.Home("MEMORY.DAT"), std::vector<uint8_t>(3000, 0xEE));
  ASSERT_EQ(RunWholeProgram(machine, "", "Enter Alt-X").exit_code, 255);
  ASSERT_EQ(RunWholeProgram(machine, "", "Enter Alt-X").exit_code, 255);
  EXPECT_EQ(ReadFileBytes(machine.Home("MEMORY.DAT")), expected);
}

struct QuietCase {
  std::string what;
  std::string recorded;
  bool hook_clears_trap;  // then neither the trace nor DOS finds the ROM: no configuration
};

TEST(StartupChecks, ShouldNotWarnForTheSameSegmentOrWithoutAConfiguration) {
  // The first case differs from the configuration's F000:EC59 in the offset only, which shows that
  // segments are what is compared.
  const QuietCase cases[] = {
      {"same segment, other offset", "F000:1234", false},
      {"no configuration file", "C800:0256", true},
  };
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine machine;
    if (!c.hook_clears_trap) MakeConfiguration(machine);
    if (c.hook_clears_trap) machine.AppendToml("[[int13-hook]]\naddress = \"9F00:0100\"\ntrap = \"clear\"");
    SetRecordedInt13(machine, c.recorded);

    TestRun waiting(machine);
    // A warning box would halt the run with 124 as well, so the screen is searched below to tell
    // the two apart.
    EXPECT_EQ(RunToHalt(waiting), 124) << "the menu waits";
    const std::string screen = waiting.Text();
    EXPECT_FALSE(Shows(screen, "VIRUS")) << screen;
    EXPECT_FALSE(Shows(screen, "impossible")) << screen;
    // This proves that the cases are what they claim: the file must exist in the first and be
    // absent in the second.
    EXPECT_EQ(std::filesystem::exists(machine.Home("VI98.CFG")), !c.hook_clears_trap);
    EXPECT_FALSE(std::filesystem::exists(machine.Home("MEMORY.DAT")));
    EXPECT_FALSE(Shows(ReadText(machine.Home("VI98.LOG")), "! ")) << ReadText(machine.Home("VI98.LOG"));
  }
}

// A box that cannot be opened has told the user nothing, so neither refusal
// ends the run on its answer.
TEST(StartupChecks, ShouldGoOnWhenARefusalsBoxCannotBeOpened) {
  struct Case {
    std::string what;
    uint16_t os_type;
    uint16_t active_segment;
  };
  const Case cases[] = {
      {"multitasking", shell::OsWindows, 0xF000},
      {"Windows NT", shell::OsPlainDos, 0x0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine machine;
    TestRun run(machine);  // no keys: a key wait would halt the run
    Program& program = run.program();
    // StartupChecks is called directly, without the main line, so the fields it needs are filled
    // in by hand.
    program.HomeDir = "C:\\ZV\\";
    program.OsType = c.os_type;
    program.Int13BeforeOs = {c.active_segment, 0x0100};
    program.BiosEntry = {};  // no configuration: no warning either
    program.DefaultDialogFrame = {15, 5, 90, 15, 0x4E, 0x4F};  // past the screen's right edge
    EXPECT_NO_THROW(shell::StartupChecks(program));
  }
}

}  // namespace
}  // namespace zv::testing
