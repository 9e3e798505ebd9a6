/*
 * Runs the Create table command and its check for an existing table against a test machine's disk,
 * then looks at the screen, the log and the table file. MenuRun brings the program to the state
 * the menu would give it and feeds it a key script. OutcomeOf tells how the command ended: -1 when
 * it returned, 124 when it was still waiting after the last key, otherwise the program's exit
 * code. Tests that need two runs on one machine put the first in its own block, so that it is over
 * before the files are read or replaced.
 */
#include "shell/create_table_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lowlevel/platform.h"
#include "control/system_table.h"
#include "lowlevel/dos_runtime.h"
#include "run/log_file.h"
#include "run/scrambler.h"
#include "support/test_machine.h"
#include "ui/message_dialog.h"

namespace zv::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// The table as the program names it. The tests reach the same file from the host through
// machine.Home.
constexpr const char* TableDosPath = "C:\\ZV\\VI98.TBL";
constexpr const char* CreatedText = " System table is successfully created! ";
constexpr const char* FailedText = " Error of creation table! ";
constexpr const char* CreatedLogLine = "# The new system table is created";

// A run as the menu has it: start-up done, the log open.
class MenuRun {
 public:
  // The order matters: the kit comes up first, then the start-up state, then the vector and date
  // that are set by hand. The log opens last, on the finished program state, and
  // LoggedAfterOpening counts from that opening line.
  explicit MenuRun(const TestMachine& machine, std::string_view keys = "") : run_(machine, keys) {
    run_.kit().Initialize();
    PrepareLikeStartUp(run_);
    program().Int13BeforeOs = {0xF000, 0xEC59};
    program().StartDate = {1999, 12, 7, 2};
    run::OpenLog(program());
  }
  TestRun& run() { return run_; }
  Program& program() { return run_.program(); }
  // Sets the attributes through the DOS layer, as the program would. A failing ASSERT leaves just
  // this helper, and the calling test goes on.
  void SetAttributes(uint16_t attributes) {
    ASSERT_EQ(lowlevel::SetFileAttributes(run_.pc(), TableDosPath, attributes), 0);
  }

 private:
  TestRun run_;
};

std::string LogText(const TestMachine& machine) {
  const Bytes log = ReadFileBytes(machine.Home("VI98.LOG"));
  return std::string(log.begin(), log.end());
}

// The log's lines after the last run opened it.
std::string LoggedAfterOpening(const TestMachine& machine) {
  const std::string log = LogText(machine);
  // Several runs may share one log, so the search goes from the end. For "# Log file open ...", a
  // newline and "# X", the result is "# X". If the opening line had no newline, find would give
  // npos, and npos + 1 wraps to 0, so the whole log would come back.
  const size_t open = log.rfind("# Log file open");
  return open == std::string::npos ? log : log.substr(log.find('\n', open) + 1);
}

// Tells a newly created table from OldTable by two parts: the stored copy of the MBR must match
// the disk's sector 0, and the filler must hold no 255.
bool FreshTableOfTheDisk(const TestMachine& machine) {
  const Bytes file = ReadFileBytes(machine.Home("VI98.TBL"));
  // Besides checking the length, this keeps the two 512-byte slices below inside the file.
  if (file.size() != control::SystemTableSize) return false;
  Bytes mbr(file.begin() + control::TableMbrImageOffset, file.begin() + control::TableMbrImageOffset + 512);
  // The table holds the MBR scrambled, so the copy is turned back in place before it is compared
  // with the disk.
  run::Unscramble(mbr);
  const Bytes filler(file.begin() + control::TableFiller1Offset, file.begin() + control::TableFiller1Offset + 512);
  // 255 is never drawn: the old tables of these tests are full of it.
  return mbr == machine.ReadHddSector(0) &&
         std::none_of(filler.begin(), filler.end(), [](uint8_t b) { return b == 255; });
}

// A table whose filler no creation would write.
Bytes OldTable() { return Bytes(control::SystemTableSize, 255); }

TEST(CreateTableCommand, ShouldLeaveAnExistingTableAloneWhenTheAnswerIsNo) {
  TestMachine machine;
  WriteFileBytes(machine.Home("VI98.TBL"), OldTable());
  {
    // This run gets no keys and calls no command; it is there to hide the table.
    MenuRun menu(machine);
    menu.SetAttributes(lowlevel::AttrHidden);
  }
  // The whole attribute file is kept for comparison, so a command that cleared the hidden
  // attribute and then gave up would be noticed.
  const std::string attributes_before = [&] {
    const Bytes a = ReadFileBytes(machine.Home(".zvattr"));
    return std::string(a.begin(), a.end());
  }();
  // The question, as it waits.
  {
    MenuRun menu(machine);
    // With no key to answer it, the question is still on the screen when the run stops.
    ASSERT_EQ(OutcomeOf([&] { shell::CreateTableCommand(menu.program()); }), 124);
    const std::string screen = menu.run().Text();
    EXPECT_NE(screen.find("System table already exists!"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Create new ?"), std::string::npos);
    EXPECT_NE(screen.find(" ??? "), std::string::npos);
  }
  // Yes is highlighted at first, so Right moves to No and Enter takes it.
  MenuRun menu(machine, "Right Enter");
  ASSERT_EQ(OutcomeOf([&] { shell::CreateTableCommand(menu.program()); }), -1);

  EXPECT_EQ(ReadFileBytes(machine.Home("VI98.TBL")), OldTable());
  const Bytes attributes_after = ReadFileBytes(machine.Home(".zvattr"));
  EXPECT_EQ(std::string(attributes_after.begin(), attributes_after.end()), attributes_before);
  // This run opened the log anew, so an empty remainder means that answering No logs nothing.
  EXPECT_EQ(LoggedAfterOpening(machine), "");
}

TEST(CreateTableCommand, ShouldReplaceAnExistingTableOnYesAndLogIt) {
  struct Case {
    const char* name;
    uint16_t attributes;
  };
  // The table is hidden between uses; a read-only one is replaced as readily
  // as it is loaded.
  for (const Case& c : {Case{"hidden", lowlevel::AttrHidden},
                        Case{"read-only", lowlevel::AttrReadOnly | lowlevel::AttrHidden}}) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    WriteFileBytes(machine.Home("VI98.TBL"), OldTable());
    {
      // The one Enter answers Yes. No key is left for the success message, so the run stops there
      // with 124.
      MenuRun menu(machine, "Enter");
      menu.SetAttributes(c.attributes);
      // Yes is the default; then the success message waits.
      ASSERT_EQ(OutcomeOf([&] { shell::CreateTableCommand(menu.program()); }), 124);
      const std::string screen = menu.run().Text();
      EXPECT_NE(screen.find(CreatedText), std::string::npos) << screen;
      EXPECT_NE(screen.find(" Ok! "), std::string::npos);
      // The log line is written once the message has been closed, and here it is still up.
      EXPECT_EQ(LoggedAfterOpening(machine), "") << "logged after the message";
    }
    // The table is already complete while the message waits.
    EXPECT_TRUE(FreshTableOfTheDisk(machine));

    // The old table is put back; otherwise the fresh one from the first run would satisfy the
    // check below even if nothing were replaced.
    WriteFileBytes(machine.Home("VI98.TBL"), OldTable());
    // The first Enter answers Yes and the second closes the message, so the command returns.
    MenuRun menu(machine, "Enter Enter");
    menu.SetAttributes(c.attributes);
    ASSERT_EQ(OutcomeOf([&] { shell::CreateTableCommand(menu.program()); }), -1);
    EXPECT_TRUE(FreshTableOfTheDisk(machine));
    const std::string logged = LoggedAfterOpening(machine);
    EXPECT_NE(logged.find(CreatedLogLine), std::string::npos) << logged;
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    uint16_t attributes = 0;
    EXPECT_EQ(lowlevel::GetFileAttributes(menu.run().pc(), TableDosPath, attributes), 0);
    // The new table is hidden and nothing more: in the second case read-only and hidden go in, and
    // read-only is gone afterwards.
    EXPECT_EQ(attributes, lowlevel::AttrHidden);
  }
}

TEST(CreateTableCommand, ShouldCreateAMissingTableWithoutALogLine) {
  TestMachine machine;
  {
    MenuRun menu(machine);
    ASSERT_EQ(OutcomeOf([&] { shell::CreateTableCommand(menu.program()); }), 124);
    const std::string screen = menu.run().Text();
    EXPECT_NE(screen.find(CreatedText), std::string::npos) << screen;
    EXPECT_EQ(screen.find("already exists"), std::string::npos) << "no question first";
  }
  // The first run had made the table before its message came up. It is removed so that the next
  // run again finds none and asks nothing.
  std::filesystem::remove(machine.Home("VI98.TBL"));

  MenuRun menu(machine, "Enter");
  ASSERT_EQ(OutcomeOf([&] { shell::CreateTableCommand(menu.program()); }), -1);
  EXPECT_TRUE(FreshTableOfTheDisk(machine));
  // Only replacing a table is logged; making the first one leaves the log as it was opened.
  EXPECT_EQ(LoggedAfterOpening(machine), "");
  // The message is gone again.
  EXPECT_EQ(menu.run().Text().find(CreatedText), std::string::npos);
}

// Every way a creation fails ends the program inside CreateSystemTable, so
// the command's own failure message never gets its turn: a directory in
// the table's place is no table, and making the file over it is refused.
TEST(CreateTableCommand, ShouldEndWith150WhenADirectoryStandsInTheTablesPlace) {
  TestMachine machine;
  std::filesystem::create_directory(machine.Home("VI98.TBL"));
  MenuRun menu(machine);

  EXPECT_EQ(OutcomeOf([&] { shell::CreateTableCommand(menu.program()); }), 150);

  const std::string screen = menu.run().Text();
  EXPECT_NE(screen.find("It is impossible to create the table!"), std::string::npos) << screen;
  // The screen carries the message given on the way out with 150, not the command's own.
  EXPECT_EQ(screen.find(FailedText), std::string::npos);
  EXPECT_NE(LogText(machine).find("# ALARM! Exit with the code of an error 150"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(machine.Home("VI98.TBL")));
}

TEST(SystemTableCreated, ShouldSeeOnlyAFileWithBytesInIt) {
  struct Case {
    const char* name;
    std::function<void(const TestMachine&)> make;
    // With 0 no attributes are set, which the first case needs: it has no file to set them on.
    uint16_t attributes;
    bool created;
  };
  // The size is captured by copy, so the returned maker stays valid after file_of has returned.
  const auto file_of = [](size_t size) {
    return [size](const TestMachine& m) { WriteFileBytes(m.Home("VI98.TBL"), Bytes(size, 1)); };
  };
  // One byte is enough to count as created: the size is not held against SystemTableSize here.
  // Hidden, system and read-only files must be found too, while a directory must not pass for a
  // table.
  const std::vector<Case> cases = {
      {"nothing", [](const TestMachine&) {}, 0, false},
      {"a directory", [](const TestMachine& m) { std::filesystem::create_directory(m.Home("VI98.TBL")); }, 0, false},
      {"an empty hidden file", file_of(0), lowlevel::AttrHidden, false},
      {"a hidden table", file_of(control::SystemTableSize), lowlevel::AttrHidden, true},
      {"one byte, read-only, hidden, system", file_of(1),
       lowlevel::AttrReadOnly | lowlevel::AttrHidden | lowlevel::AttrSystem, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    c.make(machine);
    MenuRun menu(machine);
    if (c.attributes != 0) menu.SetAttributes(c.attributes);
    EXPECT_EQ(shell::SystemTableCreated(menu.program()), c.created);
  }
}

}  // namespace
}  // namespace zv::testing
