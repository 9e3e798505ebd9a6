/*
 * Checks what OpenLog and WriteLog put into VI98.LOG, mostly by comparing the whole file byte for
 * byte. Many tests use LogRun, which fixes the clock, home folder and start date; they open the
 * log, write lines and read the file back from the host. The parameterized tests cover a log that
 * can be neither appended to nor created: OpenLog then reports it, waits for a key and ends the
 * run by throwing ProgramEnd.
 */
#include "run/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lowlevel/platform.h"
#include "support/test_machine.h"

namespace zv::run {
namespace {

using testing::ReadFileBytes;
using testing::TestMachine;
using testing::TestRun;
using testing::WriteFileBytes;

std::string ReadText(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

std::string Trimmed(std::string row) {
  // For a blank row npos + 1 wraps to 0, which leaves an empty string.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// A machine whose clock starts at `start`, and a run on it with the
// program's folder and start date set as the main line sets them.
struct LogRun {
  explicit LogRun(std::string_view start, std::string_view keys = "", run::DateStamp date = {1999, 12, 31, 5}) {
    machine.SetTomlLine("start =", "start = \"" + std::string(start) + "\"");
    Prepare(keys, date);
  }
  // emplace replaces any earlier run with a new one, so the home folder and the date must be set
  // after it and not before.
  void Prepare(std::string_view keys, run::DateStamp date) {
    run.emplace(machine, keys);
    program().HomeDir = "C:\\ZV\\";
    program().StartDate = date;
  }
  Program& program() { return run->program(); }
  std::string Log() {
    // The log is still open at this point, so its last lines may be no further than the DOS
    // buffers.
    if (run) run->WriteDosBuffers();
    return ReadText(machine.Home("VI98.LOG"));
  }

  TestMachine machine;
  std::optional<TestRun> run;
};

TEST(LogFile, ShouldStartANewLogWithAnEmptyLineAndKeepTheStartDateAfterMidnight) {
  LogRun log("1999-12-31T23:59:58");
  OpenLog(log.program());
  EXPECT_TRUE(log.program().LogOpen);
  WriteLog(log.program(), "! CHANGES! something");
  // Three seconds past 23:59:58 is 00:00:01 of the next day, yet the line must keep 31/12/1999,
  // the date in StartDate.
  log.run->pc().clock().Advance(3'000'000);
  WriteLog(log.program(), "@ after midnight");
  EXPECT_EQ(log.Log(),
            "\r\n"
            "31/12/1999 23:59:58 # Log file open\r\n"
            "31/12/1999 23:59:58 ! CHANGES! something\r\n"
            "31/12/1999 00:00:01 @ after midnight\r\n");
}

TEST(LogFile, ShouldWriteDayMonthAndTimeWithLeadingZeros) {
  // The date is passed apart from the clock because the log takes its day from StartDate and only
  // the time from the clock.
  LogRun log("1999-07-05T08:05:09", "", {1999, 7, 5, 1});
  OpenLog(log.program());
  WriteLog(log.program(), "MBR: Standard");
  EXPECT_EQ(log.Log(),
            "\r\n"
            "05/07/1999 08:05:09 # Log file open\r\n"
            "05/07/1999 08:05:09 MBR: Standard\r\n");
}

TEST(LogFile, ShouldAppendToAnExistingLogLosingNothing) {
  TestMachine machine;
  // The old text lacks a final line end on purpose: the new line must follow directly after it,
  // with nothing cut or inserted. The empty line at the top belongs to new logs only.
  const std::string old = "\r\n01/01/1999 10:00:00 # Log file open\r\nno line end at the end";
  WriteFileBytes(machine.Home("VI98.LOG"), {old.begin(), old.end()});
  machine.SetTomlLine("start =", "start = \"1999-12-31T12:00:00\"");
  TestRun run(machine);
  run.program().HomeDir = "C:\\ZV\\";
  run.program().StartDate = {1999, 12, 31, 5};
  OpenLog(run.program());
  // Read without WriteDosBuffers, so the opening line has to be in the host's file by the time
  // OpenLog returns.
  EXPECT_EQ(ReadText(machine.Home("VI98.LOG")), old + "31/12/1999 12:00:00 # Log file open\r\n");
}

TEST(LogFile, ShouldWriteNothingAndTouchNoFileWhileTheLogIsClosed) {
  LogRun log("1999-12-31T12:00:00");
  log.program().LogOff = true;  // switch NL: start-up never opens the log
  WriteLog(log.program(), "# not logged");
  EXPECT_FALSE(std::filesystem::exists(log.machine.Home("VI98.LOG")));
}

// LogOff only mutes the log. The file stays open, so clearing the flag lets the next line follow
// the opening one without another OpenLog.
TEST(LogFile, ShouldStopWritingWhenLoggingIsSwitchedOffWhileOpen) {
  LogRun log("1999-12-31T12:00:00");
  OpenLog(log.program());
  log.program().LogOff = true;
  WriteLog(log.program(), "# not logged");
  log.program().LogOff = false;
  WriteLog(log.program(), "# logged again");
  EXPECT_EQ(log.Log(),
            "\r\n"
            "31/12/1999 12:00:00 # Log file open\r\n"
            "31/12/1999 12:00:00 # logged again\r\n");
}

TEST(LogFile, ShouldCutTheTextAt255Characters) {
  LogRun log("1999-12-31T12:00:00");
  OpenLog(log.program());
  WriteLog(log.program(), std::string(300, 'x'));
  const std::string log_text = log.Log();
  // The limit counts the text alone. The 20 characters of the stamp, "31/12/1999 12:00:00 ", come
  // on top, so the line holds 275 before its line end.
  EXPECT_NE(log_text.find("12:00:00 " + std::string(255, 'x') + "\r\n"), std::string::npos);
  EXPECT_EQ(log_text.find(std::string(256, 'x')), std::string::npos);
}

// What stops the log: each makes both the append and the creation fail.
struct Unwritable {
  const char* name;
  std::string home;
  // A plain function pointer is enough, since the lambdas in the case list capture nothing.
  void (*prepare)(const TestMachine&);
};

// GoogleTest finds this by argument-dependent lookup and shows the case name; without it a failure
// would print the raw bytes of the struct.
void PrintTo(const Unwritable& unwritable, std::ostream* out) { *out << unwritable.name; }

class LogCannotBeCreated : public ::testing::TestWithParam<Unwritable> {};

TEST_P(LogCannotBeCreated, ShouldRingSayItWaitForAKeyAndEndWithZero) {
  TestMachine machine;
  machine.SetTomlLine("start =", "start = \"1999-12-31T12:00:00\"");
  // Without a boot, whose message would stand above the program's lines.
  machine.SetTomlLine("enabled =", "enabled = false");
  GetParam().prepare(machine);
  // The key is queued beforehand and answers the wait that follows the message. Without it the run
  // would halt, as the next test expects.
  TestRun run(machine, "Enter");
  run.program().HomeDir = GetParam().home;
  try {
    OpenLog(run.program());
    FAIL() << "OpenLog must end the run";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code(), 0);
  }
  EXPECT_FALSE(run.program().LogOpen);
  EXPECT_EQ(Trimmed(run.Row(1)), "Error creating file  vi98.log");
  EXPECT_EQ(Trimmed(run.Row(2)), "Press any key ...");
  EXPECT_EQ(Trimmed(run.Row(3)), "");
  EXPECT_EQ(run.kit().cursor().Row(), 3);
  EXPECT_EQ(run.kit().cursor().Column(), 1);
  EXPECT_FALSE(run.pc().Tones().empty()) << "the bell";
}

// With no key queued the simulated machine halts inside the wait. MachineHalt in place of
// ProgramEnd proves that OpenLog does not end the run before a key is pressed.
TEST_P(LogCannotBeCreated, ShouldWaitForTheKey) {
  TestMachine machine;
  GetParam().prepare(machine);
  TestRun run(machine, "");
  run.program().HomeDir = GetParam().home;
  EXPECT_THROW(OpenLog(run.program()), MachineHalt);
}

// A folder that already has the log's name blocks the file itself, and a missing home folder
// blocks the path to it. The last argument turns name into part of the test name, so it may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogCannotBeCreated,
    ::testing::Values(
        Unwritable{"FolderNamedLikeTheLog", "C:\\ZV\\",
                   [](const TestMachine& m) { std::filesystem::create_directories(m.Home("VI98.LOG")); }},
        Unwritable{"HomeFolderMissing", "C:\\GONE\\", [](const TestMachine&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogFile, ShouldLeaveAReadOnlyLogAsItIs) {
  TestMachine machine;
  const std::string old = "\r\n01/01/1999 10:00:00 # Log file open\r\n";
  WriteFileBytes(machine.Home("VI98.LOG"), {old.begin(), old.end()});
  TestRun run(machine, "Enter");
  run.program().HomeDir = "C:\\ZV\\";
  // Set through the run's own DOS, so the run must exist first. The append is refused, and the
  // attempt to create the log must not empty the old file on its way to the error exit.
  ASSERT_EQ(lowlevel::SetFileAttributes(run.pc(), "C:\\ZV\\VI98.LOG", lowlevel::AttrReadOnly), 0);
  EXPECT_THROW(OpenLog(run.program()), ProgramEnd);
  EXPECT_EQ(ReadText(machine.Home("VI98.LOG")), old);
}

}  // namespace
}  // namespace zv::run
