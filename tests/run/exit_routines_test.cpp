/*
 * Drives the ways a run can end, a normal exit, a critical error and a run-time error, and checks
 * what they leave on the screen, in the cursor and in the log. The routines finish by throwing
 * ProgramEnd, which the fixture catches and turns into an exit code, so the simulated machine can
 * still be inspected afterwards. The fixture first fills the screen and hides the cursor, so that
 * anything not restored shows up.
 */
#include "run/exit_routines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lowlevel/platform.h"
#include "run/log_file.h"
#include "support/test_machine.h"

namespace zv::run {
namespace {

using testing::ReadFileBytes;
using testing::TestMachine;
using testing::TestRun;

std::string Trimmed(std::string row) {
  // A row of blanks gives npos, and npos + 1 wraps to 0, so the whole row is erased. For "ab  "
  // the last other character is at 1 and the erase starts at 2.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Takes a string rather than a char because a box-drawing character is several bytes long in
// UTF-8, which std::string(count, char) cannot repeat.
std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A run in the middle of its work: the start date set, the screen full of
// the program's colours, the cursor hidden.
class ExitRoutines : public ::testing::Test {
 protected:
  ExitRoutines() {
    // The clock line has to be set before the run is built on this machine; that is why run is an
    // optional filled in here and not an ordinary member.
    machine.SetTomlLine("start =", "start = \"1999-12-31T23:59:58\"");
    run.emplace(machine);
    program().HomeDir = "C:\\ZV\\";
    program().StartDate = {1999, 12, 31, 5};
    program().kit.screen().Fill(toolkit::FullScreen, '\xB0', 0x71);  // light shade on grey
    program().kit.crt().SetTextAttr(0x4E);
    program().kit.cursor().Hide();
  }

  Program& program() { return run->program(); }
  std::string Log() {
    // The log may still be open, so what DOS holds in its buffers must reach the host's file
    // before it is read there.
    if (run) run->WriteDosBuffers();
    const std::vector<uint8_t> bytes = ReadFileBytes(machine.Home("VI98.LOG"));
    return {bytes.begin(), bytes.end()};
  }
  bool LogExists() const { return std::filesystem::exists(machine.Home("VI98.LOG")); }

  // Turns the ProgramEnd that a routine throws into its exit code. A plain return is recorded as a
  // failure, and the -1 given back then cannot equal any code the tests expect.
  template <class End>
  int ExitCodeOf(End end) {
    try {
      end();
    } catch (const ProgramEnd& e) {
      return e.code();
    }
    ADD_FAILURE() << "the routine returned";
    return -1;
  }

  void ExpectBlankFrom(int first_row) {
    for (int row = first_row; row <= 25; ++row) EXPECT_EQ(Trimmed(run->Row(row)), "") << "row " << row;
  }

  // The log's handle is taken away behind its back, so the next write fails.
  void BreakTheLog() {
    Registers regs;
    // DOS function 3Eh closes the handle in BX, and a clear carry flag means it did. LogFile is
    // not told and still counts as open, so the next write through it gets DOS error 6.
    regs.ax = 0x3E00;
    regs.bx = program().LogFile->handle();
    program().platform.Interrupt(0x21, regs);
    ASSERT_FALSE(regs.Carry());
  }

  // Declared before run, because members are destroyed in reverse order and the run must go before
  // the machine it stands on.
  TestMachine machine;
  std::optional<TestRun> run;
};

TEST_F(ExitRoutines, ShouldCloseTheLogAndShowTheExitBox) {
  OpenLog(program());
  EXPECT_EQ(ExitCodeOf([&] { ExitProgram(program(), 255); }), 255);

  // The whole file is compared: a new log starts with an empty line, and closing it adds its own
  // line and one more empty line.
  EXPECT_EQ(Log(),
            "\r\n"
            "31/12/1999 23:59:58 # Log file open\r\n"
            "31/12/1999 23:59:58 # Log file closed\r\n"
            "\r\n");
  EXPECT_FALSE(program().LogOpen);

  EXPECT_EQ(Trimmed(run->Row(1)), "");
  // The frame is 1 + 75 + 1 = 77 columns wide, and three blanks fill the row up to 80.
  EXPECT_EQ(run->Row(2), "┌" + Repeat("─", 75) + "╖   ");
  EXPECT_EQ(run->Row(3), "│   Zelvanic '98 for DOS & Windows 95/98   version 1.50 [034]" + std::string(15, ' ') + "║   ");
  // Char gives the raw character code of the cell, and 0xBA is the double vertical line in the DOS
  // code page.
  EXPECT_EQ(run->Char(3, 77), 0xBA) << "77 columns wide";
  EXPECT_EQ(run->Row(4), "╘" + Repeat("═", 75) + "╝   ");
  EXPECT_EQ(Trimmed(run->Row(5)), "Known viruses: [41] Standart sectors: [19]");
  ExpectBlankFrom(6);
  // 0x07 is grey on black, so neither the 0x71 of the fixture's fill nor its text attribute 0x4E
  // may survive.
  for (int column : {1, 40, 77}) EXPECT_EQ(run->Attr(3, column), 0x07);
  EXPECT_EQ(run->Attr(10, 10), 0x07) << "the mode set clears the screen";
  EXPECT_EQ(run->kit().cursor().Row(), 7) << "a line end after the last row";
  EXPECT_EQ(run->kit().cursor().Column(), 1);
  EXPECT_EQ(run->kit().cursor().Shape(), toolkit::CursorNormalColour);
  EXPECT_EQ(run->kit().crt().VideoMode(), 3);
}

TEST_F(ExitRoutines, ShouldPassEveryExitCodeOnAndTouchNoFileWithoutALog) {
  program().LogOff = true;
  // Since every exit is caught, one run can go through all the codes. Each call must clear the
  // screen again, or the text checked in row 5 after the loop would have moved down.
  for (uint16_t code : {0, 20, 25, 30, 75, 255}) {
    EXPECT_EQ(ExitCodeOf([&] { ExitProgram(program(), code); }), code);
  }
  EXPECT_FALSE(LogExists());
  EXPECT_EQ(Trimmed(run->Row(5)), "Known viruses: [41] Standart sectors: [19]");
}

// With LogOff set, the exit writes no closing line, even though the file was opened; only the two
// opening lines remain.
TEST_F(ExitRoutines, ShouldLeaveALogAloneThatWasSwitchedOffWhileOpen) {
  OpenLog(program());
  program().LogOff = true;
  EXPECT_EQ(ExitCodeOf([&] { ExitProgram(program(), 255); }), 255);
  EXPECT_EQ(Log(), "\r\n31/12/1999 23:59:58 # Log file open\r\n");
}

TEST_F(ExitRoutines, ShouldEndWithTheWriteErrorWhenTheLogCannotBeClosedProperly) {
  OpenLog(program());
  BreakTheLog();
  // The DOS error replaces the 255 that was asked for. Its report stands in row 7, the row where
  // the exit box leaves the cursor.
  EXPECT_EQ(ExitCodeOf([&] { ExitProgram(program(), 255); }), 6);  // invalid handle
  EXPECT_FALSE(program().LogOpen);
  EXPECT_EQ(Trimmed(run->Row(5)), "Known viruses: [41] Standart sectors: [19]") << "the screen is still given back";
  EXPECT_EQ(Trimmed(run->Row(7)), "Runtime error 6");
}

TEST_F(ExitRoutines, ShouldShowACriticalErrorAndLogTheAlarm) {
  OpenLog(program());
  // Three million microseconds take 23:59:58 to 00:00:01. The alarm line below shows the new time
  // with the old date, because the date comes from StartDate and not from the clock.
  run->pc().clock().Advance(3'000'000);
  EXPECT_EQ(ExitCodeOf([&] { CriticalError(program(), 161); }), 161);

  EXPECT_EQ(Trimmed(run->Row(1)), "");
  EXPECT_EQ(Trimmed(run->Row(2)), "!!! Critical Error !!!");
  EXPECT_EQ(run->Row(2).substr(0, 23), "!!! Critical Error !!! ");
  EXPECT_EQ(Trimmed(run->Row(3)), "Error - 161");
  EXPECT_EQ(Trimmed(run->Row(4)), "");
  EXPECT_EQ(Trimmed(run->Row(5)), "Version of table or configuration is obsolete! Delete the file VI98.CFG");
  ExpectBlankFrom(6);
  EXPECT_EQ(run->Attr(2, 1), 0x07);
  EXPECT_EQ(run->Attr(20, 40), 0x07) << "the whole screen cleared in black";
  EXPECT_FALSE(run->pc().Tones().empty()) << "the bell";
  EXPECT_EQ(run->kit().cursor().Shape(), toolkit::CursorNormalColour);

  // After a critical error the alarm is the last line; no "Log file closed" follows, although
  // LogOpen is false afterwards.
  EXPECT_EQ(Log(),
            "\r\n"
            "31/12/1999 23:59:58 # Log file open\r\n"
            "31/12/1999 00:00:01 # ALARM! Exit with the code of an error 161\r\n");
  EXPECT_FALSE(program().LogOpen);
}

// Numbers without a message of their own, such as 157 and 1, leave row 5 blank but still show
// their number and end with it.
TEST_F(ExitRoutines, ShouldShowEachCriticalErrorsMessageAndEndWithItsNumber) {
  const std::pair<uint16_t, std::string_view> cases[] = {
      {150, "It is impossible to create the table! "},
      {151, "The table is obsolete. Delete the file vi98.tbl !!! "},
      {152, "It is impossible to read MBR through BIOS..."},
      {153, "It is impossible to read BOOT through BIOS..."},
      {154, "It is impossible to open table!..."},
      {155, "Installed VirusHalt ... It is recommended to delete it!"},
      {156, "Error open files.dat"},
      {161, "Version of table or configuration is obsolete! Delete the file VI98.CFG"},
      {170, "Is active Stealth II virus! The further operation is impossible!"},
      {157, ""},
      {1, ""},
  };
  program().LogOff = true;
  for (const auto& [number, message] : cases) {
    EXPECT_EQ(ExitCodeOf([&] { CriticalError(program(), number); }), number);
    // This check counts the blanks at the end of a message; the next one proves that nothing of an
    // earlier, longer message is left behind it.
    EXPECT_EQ(run->Row(5).substr(0, message.size()), message) << number;
    EXPECT_EQ(Trimmed(run->Row(5)), Trimmed(std::string(message))) << number;
    EXPECT_EQ(Trimmed(run->Row(3)), "Error - " + std::to_string(number));
  }
  EXPECT_FALSE(LogExists());
}

TEST_F(ExitRoutines, ShouldEndACriticalErrorWithTheWriteErrorWhenTheAlarmCannotBeLogged) {
  OpenLog(program());
  BreakTheLog();
  // Exit code and row 7 carry the DOS error 6, while row 3 keeps the 170 that was reported.
  EXPECT_EQ(ExitCodeOf([&] { CriticalError(program(), 170); }), 6);
  EXPECT_FALSE(program().LogOpen);
  EXPECT_EQ(Trimmed(run->Row(3)), "Error - 170");
  EXPECT_EQ(Trimmed(run->Row(7)), "Runtime error 6");
}

TEST_F(ExitRoutines, ShouldReportARunTimeErrorAndLeaveTheLogOpen) {
  OpenLog(program());
  // Column 10 of row 12, so a report on a new line starts in row 13. "Runtime error 101" is 17
  // characters long, which makes column 18 the first cell that must still hold the fixture's 0xB0.
  program().kit.crt().GotoXY(10, 12);
  EXPECT_EQ(ExitCodeOf([&] { RunTimeErrorExit(program(), 101); }), 101);
  EXPECT_EQ(run->Row(13).substr(0, 17), "Runtime error 101") << "on a new line";
  EXPECT_EQ(run->Char(13, 18), 0xB0) << "the screen stays as it was";
  EXPECT_TRUE(program().LogOpen);
  EXPECT_EQ(Log(), "\r\n31/12/1999 23:59:58 # Log file open\r\n");
  EXPECT_EQ(run->kit().cursor().Shape(), toolkit::CursorNormalColour);
}

TEST_F(ExitRoutines, ShouldReportARunTimeErrorOnTheScreenWhateverWindowIsOpen) {
  // A window one line high, as the check of files has: written inside it,
  // the report would scroll away as soon as its line ends.
  ASSERT_TRUE(program().kit.crt().Window(3, 20, 78, 20));
  // Window coordinates: this is column 7 of screen row 20. The report is expected in row 21, just
  // below the window.
  program().kit.crt().GotoXY(5, 1);
  EXPECT_EQ(ExitCodeOf([&] { RunTimeErrorExit(program(), 5); }), 5);
  EXPECT_EQ(run->Row(21).substr(0, 15), "Runtime error 5");
  EXPECT_EQ(run->Char(20, 1), 0xB0) << "the screen stays as it was";
}

}  // namespace
}  // namespace zv::run
