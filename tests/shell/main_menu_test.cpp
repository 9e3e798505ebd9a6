/*
 * Drives the program's menu with scripted keys and clicks and reads the outcome from the screen
 * cells, the exit code, the configuration, the table and the log. WholeRun plays one script to its
 * end and keeps the screen, so a test can look at characters and colours afterwards.
 * RunWholeProgram does when the exit code and the screen text are enough. A script that stops in
 * the menu or in a dialog gives 124, which most tests here expect, since it leaves the thing to be
 * examined on the screen. Where a test starts the machine beforehand, it does so to have the
 * configuration in place.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lowlevel/platform.h"
#include "run/configuration.h"
#include "shell/main_line.h"
#include "support/test_machine.h"
#include "ui/information_screens.h"

namespace zv::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Positions count from 1, over 25 rows and 80 columns. With its corner at row 3, column 62, the
// top list has its five items on rows 4 to 8 and their captions in columns 63 to 75.
constexpr int TopColumn = 62;
constexpr int TopRow = 3;
constexpr int HelpRow = 24;
constexpr uint8_t Background = 0xB0;  // the start-up screen's light shade
constexpr const char* ExitBoxText = "Zelvanic '98 for DOS & Windows 95/98";
constexpr const char* CreatedText = " System table is successfully created! ";

// The whole program on `machine`, as the launcher runs it, with the screen
// left for a look at its attributes. 124: the key script ran out while the
// program waited.
class WholeRun {
 public:
  // The program runs to its end inside the constructor. Both ways of ending arrive as exceptions
  // and are caught here, so the object is complete and run_ still holds the last screen.
  WholeRun(const TestMachine& machine, std::string_view keys) : run_(machine, keys) {
    try {
      shell::RunProgram(run_.pc());
    } catch (const ProgramEnd& end) {
      exit_code_ = end.code();
    } catch (const MachineHalt& halt) {
      // A halt for any reason other than used-up keys becomes 130, which keeps it apart from a run
      // that merely waits.
      exit_code_ = halt.reason() == MachineHalt::Reason::InputExhausted ? 124 : 130;
    }
  }
  int exit_code() const { return exit_code_; }
  std::string Text() const { return run_.Text(); }
  std::string Row(int row) const { return run_.Row(row); }
  uint8_t Attr(int row, int column) const { return run_.Attr(row, column); }
  uint8_t Char(int row, int column) const { return run_.Char(row, column); }
  bool Shows(const std::string& text) const { return Text().find(text) != std::string::npos; }
  // The title bytes (code page 866) on some row of the screen.
  bool ShowsCells(const std::string& bytes) const {
    // The search goes row by row over the raw cell bytes, so a text that runs on into the next row
    // is not found.
    for (int row = 1; row <= 25; ++row) {
      if (Cells(row, 1, 80).find(bytes) != std::string::npos) return true;
    }
    return false;
  }
  // The characters of `width` cells from (row, column), as bytes.
  std::string Cells(int row, int column, int width) const {
    std::string cells;
    for (int c = column; c < column + width; ++c) cells += static_cast<char>(Char(row, c));
    return cells;
  }
  // Nothing of a sub-list on the rows below the top list, where all of
  // them open: the start-up screen's shade shows there.
  bool NoSubListOpen() const {
    // The top list ends on row 9, and the sub-lists open on row 10 or lower. Column 49 is the left
    // edge of the Yes/No lists, the leftmost of them. One cell that is not the shade is enough to
    // say that something is open.
    for (int row = 10; row <= 15; ++row) {
      for (int column = 49; column <= 80; ++column) {
        if (Char(row, column) != Background) return false;
      }
    }
    return true;
  }

 private:
  TestRun run_;
  int exit_code_ = 0;
};

// Pads the help text with blanks to the full row. It may be at most 80 characters long, because
// the subtraction is unsigned.
std::string HelpRowText(const std::string& help) { return help + std::string(80 - help.size(), ' '); }

// A machine that has been started once: the configuration is there.
void StartOnce(const TestMachine& machine) { ASSERT_EQ(RunWholeProgram(machine, "", "").exit_code, 124); }

std::string LogText(const TestMachine& machine) {
  const Bytes log = ReadFileBytes(machine.Home("VI98.LOG"));
  return std::string(log.begin(), log.end());
}

TEST(MainMenu, ShouldDrawTheTopListWithItsFrameColoursAndHelpLine) {
  TestMachine machine;
  const WholeRun run(machine, "");
  ASSERT_EQ(run.exit_code(), 124) << "the menu waits for a key";

  // The frame: single lines round thirteen columns of captions.
  EXPECT_EQ(run.Char(TopRow, TopColumn), 0xDA);
  // Thirteen caption columns put the right border at 62 + 14 = 76, and five items put the bottom
  // border on row 3 + 6 = 9.
  EXPECT_EQ(run.Char(TopRow, TopColumn + 14), 0xBF);
  EXPECT_EQ(run.Char(TopRow + 6, TopColumn), 0xC0);
  EXPECT_EQ(run.Char(TopRow + 6, TopColumn + 14), 0xD9);
  EXPECT_EQ(run.Char(TopRow, TopColumn + 1), 0xC4);
  EXPECT_EQ(run.Char(TopRow + 1, TopColumn), 0xB3);
  // In a colour byte the high digit is the background and the low digit the character: 0x70 is
  // black on light grey, 0x2E yellow on green.
  EXPECT_EQ(run.Attr(TopRow, TopColumn), 0x70);
  EXPECT_EQ(run.Char(TopRow + 1, TopColumn - 1), Background) << "nothing left of the list";

  // The arrow byte 0x10 ends the captions of the two items that open a sub-list, Info and Setup.
  const std::string captions[] = {" Info       \x10", " Control     ", " Setup      \x10", " Scan        ",
                                  " Exit        "};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(run.Cells(TopRow + 1 + i, TopColumn + 1, 13), captions[i]) << "item " << i + 1;
  }
  // Info is highlighted: green bar, yellow letter.
  EXPECT_EQ(run.Attr(4, 63), 0x20);
  EXPECT_EQ(run.Attr(4, 64), 0x2E);
  EXPECT_EQ(run.Attr(4, 75), 0x20);
  // Control, an ordinary item: grey, red letter.
  EXPECT_EQ(run.Attr(5, 63), 0x70);
  EXPECT_EQ(run.Attr(5, 64), 0x74);
  EXPECT_EQ(run.Attr(5, 65), 0x70);
  // Scan is shown but dark grey all through: no letter picks it.
  for (int column = 63; column <= 75; ++column) EXPECT_EQ(run.Attr(7, column), 0x78) << "column " << column;

  EXPECT_EQ(run.Row(HelpRow), HelpRowText(" Information ..."));
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(run.Attr(HelpRow, column), 0x1F) << "column " << column;
  EXPECT_TRUE(run.NoSubListOpen());
}

// A case without captions checks the help row alone, and its column and row then go unused.
struct ListCase {
  const char* keys;
  int column;  // the deepest list's upper-left corner
  int row;
  std::vector<std::string> captions;  // as built; the list is as wide as the widest
  const char* help;  // of the highlighted item
};

TEST(MainMenu, ShouldOpenEachSubListAtItsPlaceWithItsCaptionsAndHelpLines) {
  const std::vector<std::string> info = {" RU'98 Ridu ", " Disk(s)     ", " Analyzer    ", " Author ...  "};
  const std::vector<std::string> setup = {" Create table ", " Load on IDE port? \x10", " Check drive A: ?  \x10",
                                          " Create LOG-file?  \x10"};
  const std::vector<std::string> yes_no = {" Yes ", " No "};
  // A Yes/No list has its top border on the row of the item it belongs to: the Setup list starts
  // on row 10, "Load on IDE port?" is its second item, on row 12, and so is the corner. Up from
  // Info wraps round to Exit.
  const ListCase cases[] = {
      {"Down", TopColumn, TopRow, {}, " Begin control ..."},
      {"Down Down", TopColumn, TopRow, {}, " Setup of programm ..."},
      {"Down Down Down", TopColumn, TopRow, {}, " Exit to DOS ..."},  // over the disabled Scan
      {"Up", TopColumn, TopRow, {}, " Exit to DOS ..."},
      {"i", 62, 10, info, " Information of RU'98 Ridu ..."},
      {"i Down", 62, 10, info, " Disk(s) information ..."},
      {"i Down Down", 62, 10, info, " Information of Analyzer ..."},
      {"i End", 62, 10, info, " Information about author ..."},
      {"s", 58, 10, setup, " Creating system tables ..."},
      {"s Down", 58, 10, setup, " Load info on IDE pot's ?"},
      {"s Down Down", 58, 10, setup, " Check drive A: ?"},
      {"s End", 58, 10, setup, " Create/update LOG-file ?"},
      {"s Down Right", 49, 12, yes_no, " Yes"},
      {"s Down Right Down", 49, 12, yes_no, " No"},
      {"s Down Down Right", 49, 13, yes_no, " Yes"},
      {"s End Right Down", 49, 14, yes_no, " No"},
  };
  // No script here carries out a command, so the cases can share one machine.
  TestMachine machine;
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.keys);
    const WholeRun run(machine, c.keys);
    ASSERT_EQ(run.exit_code(), 124);
    EXPECT_EQ(run.Row(HelpRow), HelpRowText(c.help));
    if (c.captions.empty()) continue;
    size_t width = 0;
    for (const std::string& caption : c.captions) width = std::max(width, caption.size());
    EXPECT_EQ(run.Char(c.row, c.column), 0xDA);
    // The widest caption sets the frame. In the Setup list that is 20 characters, so the right
    // border is at 58 + 20 + 1 = 79 and the bottom one, after four items, on row 10 + 4 + 1 = 15.
    EXPECT_EQ(run.Char(c.row, c.column + static_cast<int>(width) + 1), 0xBF);
    EXPECT_EQ(run.Char(c.row + static_cast<int>(c.captions.size()) + 1, c.column), 0xC0);
    EXPECT_EQ(run.Attr(c.row, c.column), 0x70);
    for (size_t i = 0; i < c.captions.size(); ++i) {
      // Shorter captions are filled up to the widest: in a Yes/No list " No " gets one more blank.
      const std::string padded = c.captions[i] + std::string(width - c.captions[i].size(), ' ');
      EXPECT_EQ(run.Cells(c.row + 1 + static_cast<int>(i), c.column + 1, static_cast<int>(width)), padded)
          << "item " << i + 1;
    }
  }
}

struct LetterCase {
  const char* keys;
  std::string shown;
  std::string not_shown;  // empty: nothing to miss
};

// A letter acts at once, without Enter, and in either case. Where several items share a letter the
// first enabled one wins: "a" in the Info list picks Analyzer, not Author.
TEST(MainMenu, ShouldPickTheFirstEnabledItemWithTheTypedLetter) {
  const LetterCase cases[] = {
      {"I", " RU'98 Ridu ", ""},
      {"c", "Analyze disk", ""},                            // Control runs its pass
      {"S", " Create table ", " Scan files for viruses"},  // Scan is disabled
      {"i a", " [Ravudodi] ", std::string(ui::AuthorLine1)},
      {"i A", " [Ravudodi] ", std::string(ui::AuthorLine1)},
      {"s c", CreatedText, "Load on IDE"},  // Create table, not Check drive A: or Create LOG-file
  };
  for (const LetterCase& c : cases) {
    SCOPED_TRACE(c.keys);
    // Some of these scripts carry out commands. On a machine that already had a table, "s c" would
    // bring up a question instead of the success message.
    TestMachine machine;
    const WholeRun run(machine, c.keys);
    ASSERT_EQ(run.exit_code(), 124);
    EXPECT_TRUE(run.Shows(c.shown)) << run.Text();
    // An empty text is found in any screen, so without this guard the check would fail.
    if (!c.not_shown.empty()) {
      EXPECT_FALSE(run.Shows(c.not_shown)) << run.Text();
    }
  }
}

TEST(MainMenu, ShouldDoNothingOnEscAtTheTopList) {
  TestMachine machine;
  StartOnce(machine);
  // The untouched menu serves as the model for the comparison. The machine has been started
  // before, so this run and the later ones begin alike.
  const WholeRun waiting(machine, "");
  for (const char* keys : {"Esc", "Esc Esc Esc", "i Esc", "i Esc Esc"}) {
    SCOPED_TRACE(keys);
    const WholeRun run(machine, keys);
    ASSERT_EQ(run.exit_code(), 124) << "the program does not end";
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        // Characters and colours are both compared, so a sub-list closed by Esc must leave nothing
        // behind. ASSERT stops at the first difference instead of reporting up to 4000.
        ASSERT_EQ(run.Char(row, column), waiting.Char(row, column)) << "row " << row << ", column " << column;
        ASSERT_EQ(run.Attr(row, column), waiting.Attr(row, column)) << "row " << row << ", column " << column;
      }
    }
  }
}

TEST(MainMenu, ShouldEndWith255AndTheExitBoxOnExitOrAltXWhateverIsHighlighted) {
  // The scripts reach the end by letter, by highlighting, by Alt-X from lists at different depths
  // and by mouse. A click names the column first and then the row: 65,8 falls on Exit, the fifth
  // item.
  for (const char* keys : {"e", "End Enter", "Alt-X", "s Down Right Alt-X", "s End Alt-X", "Down Alt-X",
                           "i Down Alt-X", "click:65,8"}) {
    SCOPED_TRACE(keys);
    TestMachine machine;
    StartOnce(machine);
    // Read before the run, so that a toggle carried out by mistake on the way out would show as a
    // difference.
    const Bytes config = ReadFileBytes(machine.Home("VI98.CFG"));
    const RunResult result = RunWholeProgram(machine, "", keys);
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_NE(result.screen.find(ExitBoxText), std::string::npos) << result.screen;
    // Alt-X on Yes, Control or Disk(s) carries out none of them.
    EXPECT_EQ(ReadFileBytes(machine.Home("VI98.CFG")), config);
    EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.TBL")));
    EXPECT_EQ(result.screen.find("Disk Info!"), std::string::npos);
    const std::string log = LogText(machine);
    EXPECT_NE(log.find("# Log file closed"), std::string::npos) << log;
  }
}

struct ToggleCase {
  const char* keys;
  size_t offset;
  uint8_t value;
};

TEST(MainMenu, ShouldRewriteTheOneByteOfEachToggleAndShowTheMenuWithNoSubListOpen) {
  // The three toggles are worked by letter, by Enter and by Right. On an item with a Yes/No list,
  // both Enter and Right open it.
  const ToggleCase cases[] = {
      {"s l y", run::config_field::IdeToggle, 1},
      {"s l n", run::config_field::IdeToggle, 0},
      {"s Down Down Enter y", run::config_field::DriveAToggle, 1},
      {"s Down Down Enter n", run::config_field::DriveAToggle, 0},
      {"s End Right Enter", run::config_field::LogToggle, 1},
      {"s End Right Down Enter", run::config_field::LogToggle, 0},
  };
  for (const ToggleCase& c : cases) {
    SCOPED_TRACE(c.keys);
    TestMachine machine;
    StartOnce(machine);
    Bytes config = ReadFileBytes(machine.Home("VI98.CFG"));
    ASSERT_EQ(config.size(), run::ConfigRecordSize);
    // The byte starts at the opposite value, 0 where 1 is expected and the other way round.
    // Otherwise a toggle that wrote nothing would pass.
    config[c.offset] = static_cast<uint8_t>(1 - c.value);
    WriteFileBytes(machine.Home("VI98.CFG"), config);

    const WholeRun run(machine, c.keys);
    ASSERT_EQ(run.exit_code(), 124) << "the menu is back";
    // The whole record is compared, so a change to any other byte fails the test as well.
    Bytes expected = config;
    expected[c.offset] = c.value;
    EXPECT_EQ(ReadFileBytes(machine.Home("VI98.CFG")), expected);
    EXPECT_TRUE(run.NoSubListOpen()) << run.Text();
    EXPECT_EQ(run.Char(TopRow, TopColumn), 0xDA) << "the top list is shown";
    // Setup is the third item, on row 3 + 3 = 6. Unlike the commands below, a toggle closes the
    // lists and leaves just the top one.
    EXPECT_EQ(run.Attr(6, 63), 0x20) << "with Setup highlighted";
  }
}

TEST(MainMenu, ShouldKeepTheLogOpenUntilTheEndWhenTheLogToggleGoesOff) {
  TestMachine machine;
  StartOnce(machine);
  const std::string before = LogText(machine);
  // The keys open Setup, go to its last item, open its Yes/No list, choose No and then leave by
  // Exit.
  EXPECT_EQ(RunWholeProgram(machine, "", "s End Right Down Enter e").exit_code, 255);
  // The log grows at its end, so what follows the old length was added by this run. It must hold
  // both the opening and the closing line, although the toggle went off in between.
  const std::string added = LogText(machine).substr(before.size());
  EXPECT_NE(added.find("# Log file open"), std::string::npos) << added;
  EXPECT_NE(added.find("# Log file closed"), std::string::npos) << added;
}

struct ReopenCase {
  const char* keys;
  int highlighted_row;  // the highlighted item of the deepest list, column 63 (or 59)
  int highlighted_column;
  bool sub_lists;
};

TEST(MainMenu, ShouldShowTheSameListsAgainAfterACommand) {
  // Sub-list rows follow from the corner on row 10: Analyzer is the third Info item, on row 13,
  // and Create table the first Setup item, on row 11. The Setup list starts at column 58, hence
  // column 59 for its captions.
  const ReopenCase cases[] = {
      {"c Enter Esc", 5, 63, false},  // Control: the top list with Control highlighted
      {"i a Enter", 13, 63, true},    // the Info list with Analyzer highlighted
      {"i Down Enter Enter", 12, 63, true},
      {"s c Enter", 11, 59, true},  // the Setup list with Create table highlighted
  };
  for (const ReopenCase& c : cases) {
    SCOPED_TRACE(c.keys);
    TestMachine machine;
    const WholeRun run(machine, c.keys);
    ASSERT_EQ(run.exit_code(), 124);
    EXPECT_EQ(run.NoSubListOpen(), !c.sub_lists) << run.Text();
    // The sampled cell is the blank before the caption's letter. It has the plain bar colour 0x20,
    // where the letter itself would give 0x2E.
    EXPECT_EQ(run.Attr(c.highlighted_row, c.highlighted_column), 0x20) << run.Text();
    EXPECT_EQ(run.Char(TopRow, TopColumn), 0xDA);
  }
}

TEST(MainMenu, ShouldLeaveAnExistingTableAndTheLogAloneWhenCreateTableIsAnsweredNo) {
  TestMachine machine;
  // On a new machine there is no question, so the single Enter closes the success message and the
  // table is made.
  ASSERT_EQ(RunWholeProgram(machine, "", "s c Enter").exit_code, 124);
  const Bytes table = ReadFileBytes(machine.Home("VI98.TBL"));
  ASSERT_EQ(table.size(), control::SystemTableSize) << "the first table";

  {
    // The script stops at the question, which shows that it comes up at all. The block ends this
    // run before the log is measured.
    const WholeRun asking(machine, "s c");
    ASSERT_EQ(asking.exit_code(), 124);
    EXPECT_TRUE(asking.Shows("System table already exists!")) << asking.Text();
  }
  const std::string before = LogText(machine);
  // Right moves from Yes to No, and Enter takes it.
  const WholeRun run(machine, "s c Right Enter");
  ASSERT_EQ(run.exit_code(), 124) << "back in the menu";
  EXPECT_EQ(ReadFileBytes(machine.Home("VI98.TBL")), table);
  const std::string added = LogText(machine).substr(before.size());
  // Any added line that mentions a table would fail this, whatever its wording.
  EXPECT_EQ(added.find("table"), std::string::npos) << added;
  EXPECT_FALSE(run.Shows("System table already exists!"));
  EXPECT_FALSE(run.NoSubListOpen()) << "the Setup list is open again";
}

struct InfoCase {
  const char* keys;
  const char* title;
  int item_row;  // the item's row in the Info list
};

TEST(MainMenu, ShouldShowEachInfoBoxUntilEnterAndComeBackToTheInfoList) {
  const InfoCase cases[] = {
      {"i r", " [RU'98 Ridu] ", 11},
      {"i d", " Disk Info! ", 12},
      {"i a", " [Ravudodi] ", 13},
      {"i End Enter", " [\x80uthor] ", 14},
  };
  TestMachine machine;
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.keys);
    // Any other key leaves the box up (and stops the credits' scrolling).
    const WholeRun shown(machine, std::string(c.keys) + " x");
    ASSERT_EQ(shown.exit_code(), 124);
    // Titles are compared as raw cells, since the last one holds the code page 866 byte 0x80.
    EXPECT_TRUE(shown.ShowsCells(c.title)) << shown.Text();

    const WholeRun closed(machine, std::string(c.keys) + " Enter");
    ASSERT_EQ(closed.exit_code(), 124);
    EXPECT_FALSE(closed.ShowsCells(c.title)) << closed.Text();
    // Closing the box returns to the Info list, with the item that opened it still highlighted.
    EXPECT_EQ(closed.Attr(c.item_row, 63), 0x20) << closed.Text();
  }
}

TEST(MainMenu, ShouldGiveTheNextDialogItsOwnBodyAfterTheCreditsAndTheDiskBox) {
  // Each script opens a box, closes it with Enter, leaves the Info list with Esc and then creates
  // the table. The success message must show its own text, not what the box before it left behind.
  for (const char* keys : {"i r Enter Esc s c", "i d Enter Esc s c"}) {
    SCOPED_TRACE(keys);
    TestMachine machine;
    const WholeRun run(machine, keys);
    ASSERT_EQ(run.exit_code(), 124);
    EXPECT_TRUE(run.Shows(CreatedText)) << run.Text();
  }
}

struct ClickCase {
  const char* keys;
  const char* shown;
};

TEST(MainMenu, ShouldChooseAnItemThatIsClicked) {
  // The first number is the column and the second the row. 65,13 is the third item of the Info
  // list, and 60,11 the first of the Setup list.
  const ClickCase cases[] = {
      {"click:65,4", " Disk(s)     "},                  // Info opens its list
      {"click:65,4 click:65,13", " [Ravudodi] "},       // and Analyzer is chosen
      {"click:65,5", "Analyze disk"},                   // Control
      {"click:70,6 click:60,11", CreatedText},          // Setup, Create table
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.keys);
    TestMachine machine;
    // This start makes the configuration but no table, so the last case gets the success message
    // without a question.
    StartOnce(machine);
    const WholeRun run(machine, c.keys);
    ASSERT_EQ(run.exit_code(), 124);
    EXPECT_TRUE(run.Shows(c.shown)) << run.Text();
  }
}

TEST(MainMenu, ShouldRewriteTheToggleThatIsClicked) {
  TestMachine machine;
  StartOnce(machine);
  Bytes config = ReadFileBytes(machine.Home("VI98.CFG"));
  config[run::config_field::IdeToggle] = 1;
  WriteFileBytes(machine.Home("VI98.CFG"), config);
  // The clicks open Setup, then the second item's Yes/No list. Its corner is on row 12, so Yes is
  // on row 13 and the click on row 14 chooses No.
  const WholeRun run(machine, "click:70,6 click:60,12 click:51,14");
  ASSERT_EQ(run.exit_code(), 124);
  config[run::config_field::IdeToggle] = 0;
  EXPECT_EQ(ReadFileBytes(machine.Home("VI98.CFG")), config);
}

TEST(MainMenu, ShouldNotChooseTheDisabledScanByAClick) {
  TestMachine machine;
  StartOnce(machine);
  // Row 7 is Scan, the fourth item.
  const WholeRun run(machine, "click:65,7");
  ASSERT_EQ(run.exit_code(), 124) << "still in the menu";
  EXPECT_EQ(run.Char(TopRow, TopColumn), 0xDA);
  // The help row still belongs to Info, so the click has not even moved the highlight.
  EXPECT_EQ(run.Row(HelpRow), HelpRowText(" Information ..."));
}

}  // namespace
}  // namespace zv::testing
