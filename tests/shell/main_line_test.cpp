/*
 * Runs the whole program on a test machine with a command tail and a key script, then checks the
 * exit code and the files left in the program's folder. A run that is still waiting when the keys
 * are used up gives 124, and an ordinary end gives 255. The last test checks by itself how the
 * folder is cut from the program's path.
 */
#include "shell/main_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/home_dir.h"
#include "support/test_machine.h"

namespace zv::testing {
namespace {

TEST(MainLine, ShouldStayInTheMenuUntilAKeyAndEndWith255) {
  TestMachine machine;
  EXPECT_EQ(RunWholeProgram(machine, "", "").exit_code, 124) << "no words: menu mode, which waits";
  EXPECT_EQ(RunWholeProgram(machine, "", "Alt-X").exit_code, 255);
}

TEST(MainLine, ShouldRunOnePassAndEndWith255InAutomaticMode) {
  for (const std::string tail : {"A", "-A", "/a"}) {
    SCOPED_TRACE(tail);
    // A new machine for each spelling, so that the question about the file table comes up again
    // and takes the Enter.
    TestMachine machine;
    // An automatic run never reaches the menu's key wait; on a new machine
    // its one question is whether to make the file table.
    EXPECT_EQ(RunWholeProgram(machine, tail, "Enter").exit_code, 255);
  }
}

TEST(MainLine, ShouldCreateTheConfigurationAndOpenTheLogInHomeDir) {
  TestMachine machine;
  RunWholeProgram(machine, "", "");
  const std::vector<uint8_t> config = ReadFileBytes(machine.Home("VI98.CFG"));
  // The size is asserted first, because the next check reads bytes 108 to 111.
  ASSERT_EQ(config.size(), run::ConfigRecordSize);
  // The ROM is summed only after the configuration has been made.
  EXPECT_EQ(std::vector<uint8_t>(config.begin() + 108, config.begin() + 112), std::vector<uint8_t>(4, 0));
  EXPECT_TRUE(std::filesystem::exists(machine.Home("VI98.LOG")));
}

TEST(MainLine, ShouldOpenNoLogWithSwitchNl) {
  TestMachine machine;
  RunWholeProgram(machine, "/nl", "");
  EXPECT_TRUE(std::filesystem::exists(machine.Home("VI98.CFG")));
  EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.LOG")));
}

TEST(MainLine, ShouldOpenNoLogWhenTheConfigurationSwitchesItOff) {
  TestMachine machine;
  // This first run makes the configuration that is edited next, and a log as well.
  RunWholeProgram(machine, "", "");
  std::vector<uint8_t> config = ReadFileBytes(machine.Home("VI98.CFG"));
  ASSERT_EQ(config.size(), run::ConfigRecordSize);
  config[116] = 0;
  WriteFileBytes(machine.Home("VI98.CFG"), config);
  // The first run's log must go, or the check at the end would find it.
  std::filesystem::remove(machine.Home("VI98.LOG"));

  EXPECT_EQ(RunWholeProgram(machine, "", "Alt-X").exit_code, 255);
  EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.LOG")));
}

TEST(MainLine, ShouldStopWith161OnAnObsoleteConfiguration) {
  TestMachine machine;
  WriteFileBytes(machine.Home("VI98.CFG"), std::vector<uint8_t>(634, 0));
  // No key is given, yet the result is not 124: the program ends before it would wait for one.
  EXPECT_EQ(RunWholeProgram(machine, "", "").exit_code, 161);
}

TEST(MainLine, ShouldEndThroughTheRunTimeErrorWhenAFileOperationFails) {
  TestMachine machine;
  // The program's folder is not there, so the configuration cannot be
  // created: DOS's "path not found" ends the run.
  machine.SetTomlLine("program =", "program = 'C:\\GONE\\ZV.EXE'");
  const RunResult result = RunWholeProgram(machine, "", "");
  // DOS error 3, path not found, serves both as the exit code and as the number in the message.
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_NE(result.screen.find("Runtime error 3"), std::string::npos) << result.screen;
}

TEST(MainLine, ShouldLookForItsFilesBesideTheProgram) {
  TestMachine machine;
  machine.SetTomlLine("program =", "program = 'C:\\TOOLS\\ZV.EXE'");
  // The two bytes are "MZ", the mark of a DOS executable. The test needs a file at that path, not
  // one that runs.
  WriteFileBytes(machine.OnC("TOOLS/ZV.EXE"), {0x4D, 0x5A});
  RunWholeProgram(machine, "", "");
  EXPECT_TRUE(std::filesystem::exists(machine.OnC("TOOLS/VI98.CFG")));
  EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.CFG")));
}

// The result can be put straight before a file name: "C:\ZV\" and "VI98.CFG" join without a
// further separator. A path without a backslash keeps its drive, so "A:ZV.EXE" gives "A:".
TEST(HomeDirOf, ShouldKeepTheDirectoryWithItsBackslash) {
  EXPECT_EQ(shell::HomeDirOf("C:\\ZV\\ZV.EXE"), "C:\\ZV\\");
  EXPECT_EQ(shell::HomeDirOf("C:\\ZV.EXE"), "C:\\");
  EXPECT_EQ(shell::HomeDirOf("D:\\TOOLS\\CHECK\\ZV.EXE"), "D:\\TOOLS\\CHECK\\");
  EXPECT_EQ(shell::HomeDirOf("A:ZV.EXE"), "A:");
}

}  // namespace
}  // namespace zv::testing
