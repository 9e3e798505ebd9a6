#include "ui/information_screens.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "platform/toolkit/text_strings.h"
#include "ui/credits_text.h"

namespace zv::testing {
namespace {

using ui::CreditsLineCount;
using ui::CreditsLineMax;
using ui::CreditsText;

// The credits window: columns 17-63 (47 wide), rows 3-18, inside the
// dialog of columns 15-65 and rows 2-22 whose Ok button stands at column 36
// of row 20.
constexpr int WindowLeft = 17;
constexpr int WindowWidth = 47;
constexpr int WindowTop = 3;
constexpr int WindowBottom = 18;
constexpr int CreditsOkColumn = 36;
constexpr int CreditsOkRow = 20;

constexpr uint8_t ScrolledAttr = 0x4F;  // white on the dialog's red
constexpr uint8_t InteriorAttr = 0x4E;

TEST(CreditsTextTest, ShouldHoldSeventySevenLinesThatFitTheField) {
  ASSERT_EQ(CreditsText.size(), 77u);
  for (size_t i = 0; i < CreditsLineCount; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_FALSE(CreditsText[i].empty());
    EXPECT_LE(CreditsText[i].size(), CreditsLineMax);
  }
}

TEST(CreditsTextTest, ShouldKeepTheHeadingsAndTheBlankLinesWhereTheTableHasThem) {
  const std::vector<std::pair<int, std::string>> headings = {
      {1, "PROGRAMMING AND DESIGN:"},
      {5, "DOCUMENTATION AND VIRUSES LIST:"},
      {12, "FONT MODULE, FONT DESIGN:"},
      {16, "CREATION AND DESIGN:"},
      {19, "SUPPORT SITE (HOSTED):"},
      {23, "BUSINES DIVISION:"},
      {26, "MUSIC:"},
      {38, "DRIVER:"},
      {41, "BETA TESTING:"},
      {64, "SPECIAL THANKS:"},
      {72, "ANY ANIMALS HAVE NOT SUFFERED FOR WANT OF"},
      {73, "TO DEVELOPMENT of THIS PROGRAM!"},
      {77, "THANKS TO ALL!"},
  };
  for (const auto& [line, text] : headings) {
    EXPECT_EQ(CreditsText[static_cast<size_t>(line - 1)], text) << "line " << line;
  }
  // Every other line is a name, a band, a heading or a contact of ours, and
  // holds something to read.
  const std::set<int> blanks = {4, 8, 11, 14, 18, 22, 25, 27, 37, 40, 63, 65, 68, 71, 74, 75, 76};
  for (int line = 1; line <= static_cast<int>(CreditsLineCount); ++line) {
    const std::string_view text = CreditsText[static_cast<size_t>(line - 1)];
    if (blanks.contains(line)) {
      EXPECT_EQ(text, " ") << "line " << line << " separates two groups with one blank";
    } else {
      EXPECT_NE(text.find_first_not_of(' '), std::string_view::npos) << "line " << line;
    }
  }
}

struct CentreCase {
  std::string text;
  int left_blanks;
  int right_blanks;
};

TEST(CreditsLineTest, ShouldCentreInFortySixColumnsWithTheOddBlankOnTheRight) {
  const std::string full(46, 'W');
  const CentreCase cases[] = {
      {"THANKS TO ALL!", 16, 16},
      {"DRIVER:", 19, 20},
      {" ", 22, 23},
      {full, 0, 0},
  };
  for (const CentreCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ui::CenterCreditsLine(c.text),
              std::string(static_cast<size_t>(c.left_blanks), ' ') + c.text +
                  std::string(static_cast<size_t>(c.right_blanks), ' '));
  }
}

TEST(CreditsLineTest, ShouldFollowTheCreditsWithFifteenBlankSteps) {
  EXPECT_EQ(ui::CreditsScrollLine(77), ui::CenterCreditsLine("THANKS TO ALL!"));
  for (int step = 78; step <= 92; ++step) EXPECT_EQ(ui::CreditsScrollLine(step), std::string(46, ' ')) << step;
}

// What the window shows after `steps` lines have been written. Each line
// is followed by a line break, so the last one stands on the row above the
// bottom one and the bottom row is the blank that the break scrolled in;
// earlier lines stand above, and above the first the interior is as the
// dialog cleared it.
struct WindowRow {
  std::string cells;
  uint8_t attr;
};

WindowRow ExpectedRow(int steps, int row) {
  if (row == WindowBottom) return {std::string(WindowWidth, ' '), ScrolledAttr};
  const int step = steps - (WindowBottom - 1 - row);
  if (step < 1) return {std::string(WindowWidth, ' '), InteriorAttr};
  const int line = (step - 1) % 92 + 1;
  const std::string_view text = line <= 77 ? CreditsText[static_cast<size_t>(line - 1)] : " ";
  return {toolkit::Center(text, 46) + ' ', ScrolledAttr};
}

class CreditsTest : public ::testing::Test {
 protected:
  TestRun& Start(std::string_view keys) {
    run_ = StartDialogRun(machine_, keys);
    return *run_;
  }
  // The credits command, with the key script used up inside the box.
  bool LeaveWaiting(std::string_view keys) {
    TestRun& run = Start(keys);
    try {
      ui::RunCreditsCommand(run.program());
    } catch (const MachineHalt& halt) {
      return halt.reason() == MachineHalt::Reason::InputExhausted;
    }
    return false;
  }
  void ExpectWindowAfter(int steps) {
    for (int row = WindowTop; row <= WindowBottom; ++row) {
      const WindowRow expected = ExpectedRow(steps, row);
      EXPECT_EQ(Cells(*run_, row, WindowLeft, WindowWidth), expected.cells) << "row " << row;
      // The field: the window's last column keeps whatever colour the row
      // had before it scrolled in.
      for (int column = WindowLeft; column < WindowLeft + 46; ++column) {
        EXPECT_EQ(run_->Attr(row, column), expected.attr) << "row " << row << ", column " << column;
      }
    }
  }

  TestMachine machine_;
  std::unique_ptr<TestRun> run_;
};

struct ScrollCase {
  const char* keys;
  int steps;  // lines written when the scroller sees the key
};

// A line goes out at once and then one every 700 ms; the key is looked for
// after each wait. A key typed ahead reaches a polling program after a
// second, one after wait:MS after MS ms.
TEST_F(CreditsTest, ShouldScrollOneLineEachStepUntilAKeyIsWaitingAndLeaveTheKeyToTheDialog) {
  const ScrollCase cases[] = {
      {"x", 2},                // seen at 1400 ms
      {"wait:3000 x", 5},      // 700 to 2800 ms missed it, 3500 sees it
      {"wait:13500 x", 20},    // the line of a full 46 characters
      {"wait:53500 x", 77},    // the last line of the credits
      {"wait:64000 x", 92},    // fifteen blank steps after it
      {"wait:65000 x", 93},    // and the first line again
      {"wait:65500 x", 94},    // followed by the second
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.keys);
    ASSERT_TRUE(LeaveWaiting(c.keys)) << "the key other than Enter leaves the box open";
    ExpectWindowAfter(c.steps);
  }
}

// Fifteen rows of text show above the cursor's row: the fifteen blank
// steps take the credits out of sight before the first heading comes back.
TEST_F(CreditsTest, ShouldScrollTheCreditsOutOfSightBeforeTheFirstHeadingComesBack) {
  const std::string blank(WindowWidth, ' ');
  ASSERT_TRUE(LeaveWaiting("wait:53500 x"));
  EXPECT_EQ(Cells(*run_, WindowBottom - 1, WindowLeft, WindowWidth),
            std::string(16, ' ') + "THANKS TO ALL!" + std::string(17, ' '));
  ASSERT_TRUE(LeaveWaiting("wait:64000 x"));
  for (int row = WindowTop; row <= WindowBottom; ++row) {
    EXPECT_EQ(Cells(*run_, row, WindowLeft, WindowWidth), blank) << "row " << row;
  }
  ASSERT_TRUE(LeaveWaiting("wait:65000 x"));
  EXPECT_EQ(Cells(*run_, WindowBottom - 1, WindowLeft, WindowWidth),
            std::string(11, ' ') + "PROGRAMMING AND DESIGN:" + std::string(13, ' '));
  for (int row = WindowTop; row < WindowBottom - 1; ++row) {
    EXPECT_EQ(Cells(*run_, row, WindowLeft, WindowWidth), blank) << "row " << row;
  }
  EXPECT_EQ(Cells(*run_, WindowBottom, WindowLeft, WindowWidth), blank);
}

TEST_F(CreditsTest, ShouldWriteAFullWidthLineFromTheWindowsFirstColumn) {
  ASSERT_EQ(CreditsText[19].size(), 46u) << "the hosting line is kept 46 characters long to show this";
  ASSERT_TRUE(LeaveWaiting("wait:13500 x"));
  const int row = WindowBottom - 1;
  EXPECT_EQ(Cells(*run_, row, WindowLeft, 46), CreditsText[19]);
  EXPECT_EQ(run_->Char(row, WindowLeft + 46), ' ') << "the window's last column stays blank";
  EXPECT_EQ(Cells(*run_, row - 1, WindowLeft, 46), ui::CenterCreditsLine("SUPPORT SITE (HOSTED):"))
      << "no extra row from a wrapped line";
}

TEST_F(CreditsTest, ShouldKeepScrollingThroughAClick) {
  // The click (on Ok, even) is there from 1000 ms; the key comes 3000 ms
  // after the scroller has taken it at 1400 ms, and is seen at 4900 ms.
  ASSERT_TRUE(LeaveWaiting("click:40,20 wait:3000 x"));
  ExpectWindowAfter(7);
}

TEST_F(CreditsTest, ShouldShowTheTallBoxWithTheHintAndNoPointerWhileWaiting) {
  ASSERT_TRUE(LeaveWaiting("wait:3000 x"));
  TestRun& run = *run_;
  EXPECT_EQ(run.Char(2, 15), 0xC9);
  EXPECT_EQ(run.Char(22, 65), 0xBC);
  EXPECT_NE(Cells(run, 2, 15, 51).find(" [RU'98 Ridu] "), std::string::npos);
  EXPECT_EQ(run.Char(CreditsOkRow, CreditsOkColumn), 0x10) << "Ok has the focus";
  EXPECT_EQ(Cells(run, CreditsOkRow, CreditsOkColumn + 1, 8), "   Ok   ");
  EXPECT_EQ(Cells(run, 24, 1, 80), toolkit::PadRight(" Ok - continue", 80));
  EXPECT_EQ(run.Attr(24, 1), 0x1F);
  EXPECT_EQ(run.Attr(24, 80), 0x1F);
  EXPECT_FALSE(run.kit().mouse().PointerVisible());
  EXPECT_EQ(run.program().DefaultDialogFrame.Top, 5) << "the tall box has its own frame; the shared one stays";
}

TEST_F(CreditsTest, ShouldCloseOnEnterOrOkAndLeaveEverythingAsItWas) {
  const char* scripts[] = {"wait:3000 Enter", "wait:3000 x Enter", "wait:3000 x click:40,20", "Enter"};
  for (const char* keys : scripts) {
    SCOPED_TRACE(keys);
    TestRun& run = Start(keys);
    const toolkit::TextWindowState crt_before = run.kit().crt().Save();
    ui::RunCreditsCommand(run.program());
    for (int row = 1; row <= 25; ++row) {
      if (row == 24) continue;
      EXPECT_EQ(Cells(run, row, 1, 80), std::string(80, static_cast<char>(BackgroundChar))) << "row " << row;
      EXPECT_EQ(run.Attr(row, 66), BackgroundAttr) << "row " << row << ": no shadow left";
    }
    EXPECT_EQ(Cells(run, 24, 1, 80), std::string(80, ' ')) << "the hint row is blanked";
    EXPECT_EQ(run.Attr(24, 1), 0x1F);
    EXPECT_EQ(run.Attr(24, 80), 0x1F);
    EXPECT_EQ(run.kit().crt().Save(), crt_before);
    EXPECT_EQ(run.program().DefaultDialogFrame.Top, 5);
    EXPECT_EQ(run.program().DefaultDialogFrame.Bottom, 15);
  }
}

TEST_F(CreditsTest, ShouldPutTheDefaultBodyBackForTheNextBox) {
  TestRun& run = Start("wait:3000 Enter");
  ui::RunCreditsCommand(run.program());
  ASSERT_TRUE(testing::LeaveWaiting(run, "Line one", "Line two", " Next ", ui::ButtonsOk, ui::ButtonOk,
                                    run.program().DefaultDialogFrame));
  EXPECT_EQ(Cells(run, 7, 16, 49), toolkit::Center("Line one", 49));
  EXPECT_EQ(Cells(run, 8, 16, 49), toolkit::Center("Line two", 49));
}

struct InfoCase {
  const char* what;
  void (*show)(ui::ScreenPart&);
  std::string title;
  std::string line1;
  std::string line2;
};

TEST(InformationBoxTest, ShouldShowTheTwoLinesAndTheTitleWithOkAlone) {
  const InfoCase cases[] = {
      {"analyzer", ui::ShowAnalyzerInfo, " [Ravudodi] ", "\"Ravudodi\" version: 1.5.07",
       "[Sectors: Yes]  [Files: No]"},
      {"author", ui::ShowAuthorInfo, " [\x80uthor] ", std::string(ui::AuthorLine1), std::string(ui::AuthorLine2)},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine machine;
    auto run = StartDialogRun(machine, "");
    EXPECT_THROW(c.show(run->program()), MachineHalt);
    // The default frame: interior from column 16, 49 wide; body rows 7
    // and 8; the title in the top frame line; Ok alone at column 36.
    EXPECT_NE(Cells(*run, 5, 15, 51).find(c.title), std::string::npos);
    EXPECT_EQ(Cells(*run, 7, 16, 49), toolkit::Center(c.line1, 49));
    EXPECT_EQ(Cells(*run, 8, 16, 49), toolkit::Center(c.line2, 49));
    EXPECT_EQ(run->Attr(7, 40), 0x4F);
    EXPECT_EQ(Cells(*run, 13, 36, 10), "\x10   Ok   \x11");
    EXPECT_EQ(Cells(*run, 13, 24, 10), std::string(10, ' ')) << "no second button";
    EXPECT_EQ(Cells(*run, 13, 48, 10), std::string(10, ' '));
  }
}

TEST(InformationBoxTest, ShouldCloseOnEnter) {
  for (void (*show)(ui::ScreenPart&) : {ui::ShowAnalyzerInfo, ui::ShowAuthorInfo}) {
    TestMachine machine;
    auto run = StartDialogRun(machine, "Esc Enter");
    show(run->program());
    EXPECT_EQ(Cells(*run, 5, 1, 80), std::string(80, static_cast<char>(BackgroundChar)));
    EXPECT_EQ(Cells(*run, 10, 1, 80), std::string(80, static_cast<char>(BackgroundChar)));
  }
}

}  // namespace
}  // namespace zv::testing
