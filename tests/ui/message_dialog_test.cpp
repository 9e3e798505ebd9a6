/*
 * Runs the message dialog on a test machine with scripted keys and clicks, then checks the button
 * it answers, the cells it draws and the state it leaves behind. A test either lets the script
 * close the dialog and compares the answer, or lets the script run out while the dialog is still
 * waiting and reads the open box from the screen. Both ways begin with a fresh run, which takes
 * the place of the one before. The tables of cases cover focus, layout, body text, frame widening,
 * mouse clicks, a replaced body writer and the calls that get no window at all.
 */
#include "ui/message_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lowlevel/dos_runtime.h"
#include "lowlevel/platform.h"
#include "dialog_test_support.h"

namespace zv::testing {
namespace {

using ui::ButtonCancel;
using ui::ButtonNo;
using ui::ButtonNone;
using ui::ButtonOk;
using ui::ButtonYes;
using ui::ButtonsOk;
using ui::ButtonsOkCancel;
using ui::ButtonsYesNo;
using ui::ButtonsYesNoCancel;

// The default frame (columns 15-65, rows 5-15): middle column 40, buttons
// on row 13, interior columns 16-64 and rows 6-14.
constexpr int ButtonRow = 13;
// First interior column, and the count of interior columns of the default frame: 64 - 16 + 1 = 49.
constexpr int InteriorLeft = 16;
constexpr int InteriorWidth = 49;

// The layout test counts button cells by these two attributes alone, so they must stay different
// from the shadow's 0x40 and from the window's 0x4E and 0x4F.
constexpr uint8_t FocusedAttr = 0x7F;
constexpr uint8_t NormalAttr = 0x78;
constexpr uint8_t ButtonShadowAttr = 0x40;

// Keeps one machine for the whole test and one run at a time on it. The run is declared after the
// machine, so it is destroyed first.
class MessageDialogTest : public ::testing::Test {
 protected:
  // Replaces the current run. A reference from an earlier Start dangles after the next Start, Ask
  // or Wait, so a test must finish with one run before it begins another.
  TestRun& Start(std::string_view keys) {
    run_ = StartDialogRun(machine_, keys);
    return *run_;
  }
  // Runs the dialog to its end and returns the answer. The script has to finish with something
  // that closes the dialog, such as Enter or a left click on a button.
  uint8_t Ask(std::string_view keys, uint8_t buttons, uint8_t default_button) {
    TestRun& run = Start(keys);
    return ui::MessageDialog(run.program(), "Line one", "Line two", " Title ", buttons, default_button,
                             run.program().DefaultDialogFrame);
  }
  // For scripts that do not close the dialog: it is still open afterwards, and run_ holds the
  // screen to inspect. Tests assert the result before they read a cell, since the cells mean
  // nothing if the dialog did not get that far.
  bool Wait(std::string_view keys, uint8_t buttons, uint8_t default_button) {
    TestRun& run = Start(keys);
    return LeaveWaiting(run, "Line one", "Line two", " Title ", buttons, default_button,
                        run.program().DefaultDialogFrame);
  }

  TestMachine machine_;
  std::unique_ptr<TestRun> run_;
};

// One row of the key table: the set of buttons, the default asked for, the script, and the button
// Enter should then answer.
struct KeyCase {
  const char* what;
  uint8_t buttons;
  uint8_t default_button;
  const char* keys;
  uint8_t expected;
};

// The order is Yes, No, Cancel, and the arrows go round it. From No, three steps right pass Cancel
// and Yes and end on No again, while Left from Yes lands on Cancel. A default that is not among
// the buttons shown falls back to the first one, so Yes/No with Cancel as default answers Yes.
TEST_F(MessageDialogTest, ShouldAnswerWithTheButtonTheKeysLeaveFocused) {
  const KeyCase cases[] = {
      {"Yes/No, default Yes, Enter at once", ButtonsYesNo, ButtonYes, "Enter", ButtonYes},
      {"Yes/No, default No", ButtonsYesNo, ButtonNo, "Enter", ButtonNo},
      {"three buttons start on Cancel", ButtonsYesNoCancel, ButtonCancel, "Enter", ButtonCancel},
      {"Ok/Cancel, default Cancel, Left", ButtonsOkCancel, ButtonCancel, "Left Enter", ButtonOk},
      {"Escape is ignored", ButtonsYesNo, ButtonNo, "Esc Esc Enter", ButtonNo},
      {"other keys are ignored", ButtonsYesNoCancel, ButtonNo, "a Tab Space Home End PgDn F1 Enter", ButtonNo},
      {"Left on the first wraps to the last", ButtonsYesNoCancel, ButtonYes, "Left Enter", ButtonCancel},
      {"Up on the first wraps to the last", ButtonsYesNoCancel, ButtonYes, "Up Enter", ButtonCancel},
      {"Right on the last wraps to the first", ButtonsYesNoCancel, ButtonCancel, "Right Enter", ButtonYes},
      {"Down on the last wraps to the first", ButtonsYesNoCancel, ButtonCancel, "Down Enter", ButtonYes},
      {"Right steps one button", ButtonsYesNoCancel, ButtonYes, "Right Enter", ButtonNo},
      {"a full circle comes back", ButtonsYesNoCancel, ButtonNo, "Right Right Right Enter", ButtonNo},
      {"one button keeps the focus", ButtonsOk, ButtonOk, "Left Right Up Down Enter", ButtonOk},
      {"one button without a default", ButtonsOk, ButtonNone, "Enter", ButtonOk},
      {"a default not in the set focuses the first", ButtonsYesNo, ButtonCancel, "Enter", ButtonYes},
      {"Ok is not in Yes/No", ButtonsYesNo, ButtonOk, "Enter", ButtonYes},
      {"a default of 8 or more focuses the first", ButtonsOkCancel, 200, "Enter", ButtonOk},
  };
  for (const KeyCase& c : cases) {
    // Names the row in a failure message, as all the rows share the same check.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Ask(c.keys, c.buttons, c.default_button), c.expected);
  }
}

// Escape is neither an answer nor a cancel here: after it the dialog waits for the next key with
// nothing changed.
TEST_F(MessageDialogTest, ShouldStayOpenOnEscape) {
  ASSERT_TRUE(Wait("Esc", ButtonsYesNo, ButtonYes));
  // Char and Attr take the row first and then the column, the reverse of the click scripts.
  EXPECT_EQ(run_->Char(5, 15), 0xC9) << "the frame is still there";
  EXPECT_EQ(run_->Char(ButtonRow, 30), 0x10) << "and Yes still has the focus";
}

// The columns are those of a button's first cell, where the left focus mark stands.
struct FocusCase {
  const char* what;
  uint8_t buttons;
  uint8_t default_button;
  const char* keys;
  int focused_column;
  std::vector<int> unfocused_columns;
};

// Only reading the open dialog can show this, as the answer alone would not reveal a mark left
// behind on the button that lost the focus.
TEST_F(MessageDialogTest, ShouldDrawTheFocusMarksOnlyOnTheCurrentButton) {
  const FocusCase cases[] = {
      {"Yes/No default Yes", ButtonsYesNo, ButtonYes, "", 30, {42}},
      {"Yes/No moved to No", ButtonsYesNo, ButtonYes, "Right", 42, {30}},
      {"three buttons on Cancel", ButtonsYesNoCancel, ButtonCancel, "", 48, {24, 36}},
      {"three buttons wrapped to Cancel", ButtonsYesNoCancel, ButtonYes, "Left", 48, {24, 36}},
      {"no default: the first", ButtonsOkCancel, ButtonNone, "", 30, {42}},
      {"after Escape", ButtonsOkCancel, ButtonCancel, "Esc", 42, {30}},
  };
  for (const FocusCase& c : cases) {
    SCOPED_TRACE(c.what);
    // ASSERT leaves the whole test on failure, so later rows are not tried; the EXPECT checks
    // below let the loop go on.
    ASSERT_TRUE(Wait(c.keys, c.buttons, c.default_button));
    EXPECT_EQ(run_->Char(ButtonRow, c.focused_column), 0x10);
    // A button is ten cells wide: a mark, eight cells of caption, a mark. With the first cell at
    // 30, the right mark is at 39.
    EXPECT_EQ(run_->Char(ButtonRow, c.focused_column + 9), 0x11);
    EXPECT_EQ(run_->Attr(ButtonRow, c.focused_column), FocusedAttr);
    // Both mark cells of the other buttons must be blank, which also shows that a move wipes the
    // old marks.
    for (const int column : c.unfocused_columns) {
      EXPECT_EQ(run_->Char(ButtonRow, column), ' ');
      EXPECT_EQ(run_->Char(ButtonRow, column + 9), ' ');
      EXPECT_EQ(run_->Attr(ButtonRow, column), NormalAttr);
    }
  }
}

// The two vectors run in parallel: columns[i] is the first cell of the button whose caption is
// captions[i].
struct LayoutCase {
  uint8_t buttons;
  std::vector<int> columns;
  std::vector<std::string> captions;
};

// Buttons start 12 columns apart: ten cells, one of shadow, one blank. Each further button moves
// the first one 6 columns left, which keeps the group around column 40: one starts at 36, two at
// 30 and 42, three at 24, 36 and 48. Row 13 is the third from the bottom with the frame on row 15
// counted. In 0x31 the low four bits are 0001, so it shows a single Ok.
TEST_F(MessageDialogTest, ShouldLayOutTheButtonsAroundTheMiddleOnTheThirdRowFromTheBottom) {
  const LayoutCase cases[] = {
      {ButtonsOk, {36}, {"   Ok   "}},
      {ButtonsYesNo, {30, 42}, {"   Yes  ", "   No   "}},
      {ButtonsOkCancel, {30, 42}, {"   Ok   ", " Cancel "}},
      {ButtonsYesNoCancel, {24, 36, 48}, {"   Yes  ", "   No   ", " Cancel "}},
      {0x31, {36}, {"   Ok   "}},  // bits above 3 do not count
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.buttons));
    ASSERT_TRUE(Wait("", c.buttons, ButtonNone));
    for (size_t i = 0; i < c.columns.size(); ++i) {
      const int column = c.columns[i];
      // Reads only the eight cells between the marks, so the comparison does not depend on which
      // button has the focus.
      EXPECT_EQ(Cells(*run_, ButtonRow, column + 1, 8), c.captions[i]);
      EXPECT_EQ(run_->Char(ButtonRow, column + 10), 0xDC) << "shadow beside the caption";
      EXPECT_EQ(run_->Attr(ButtonRow, column + 10), ButtonShadowAttr);
      // The lower shadow is as long as the button but shifted by one: for a button on 36-45 it
      // covers 37-46.
      EXPECT_EQ(Cells(*run_, ButtonRow + 1, column + 1, 10), std::string(10, '\xDF')) << "shadow below";
      EXPECT_EQ(run_->Attr(ButtonRow + 1, column + 1), ButtonShadowAttr);
      EXPECT_EQ(run_->Char(ButtonRow + 1, column), ' ') << "the shadow starts one column in";
      EXPECT_EQ(run_->Char(ButtonRow, column - 1), ' ');
    }
    // Nothing of a button anywhere else on the row (the pointer would
    // change the colour of the cell it stands on).
    run_->kit().mouse().HidePointer();
    // Catches a stray button or one drawn too wide, which the checks by position above would miss.
    // Three buttons must give exactly 30 cells; the shadows have their own attribute and are not
    // counted.
    int button_cells = 0;
    for (int column = InteriorLeft; column < InteriorLeft + InteriorWidth; ++column) {
      const uint8_t attr = run_->Attr(ButtonRow, column);
      if (attr == FocusedAttr || attr == NormalAttr) ++button_cells;
    }
    EXPECT_EQ(button_cells, static_cast<int>(c.columns.size()) * 10);
  }
}

TEST_F(MessageDialogTest, ShouldOpenAFramedShadowedWindowWithTheBracketedSquareAndTheTitle) {
  TestRun& run = Start("");
  ASSERT_TRUE(LeaveWaiting(run, "Line one", "Line two", " Warning! ", ButtonsOk, ButtonOk,
                           run.program().DefaultDialogFrame));
  // The four corners of the default frame, followed by one cell each of the left side and the
  // bottom edge.
  EXPECT_EQ(run.Char(5, 15), 0xC9);
  EXPECT_EQ(run.Char(5, 65), 0xBB);
  EXPECT_EQ(run.Char(15, 15), 0xC8);
  EXPECT_EQ(run.Char(15, 65), 0xBC);
  EXPECT_EQ(run.Char(10, 15), 0xBA);
  EXPECT_EQ(run.Char(15, 40), 0xCD);
  EXPECT_EQ(run.Attr(15, 40), 0x4E) << "frame in the window colour";
  EXPECT_NE(run.Row(5).find(" Warning! "), std::string::npos);
  EXPECT_EQ(Cells(run, 5, 17, 3), "[\xFE]");
  // The brackets keep the frame's colour and only the square between them is brighter, so the
  // three cells are checked one by one.
  EXPECT_EQ(run.Attr(5, 17), 0x4E);
  EXPECT_EQ(run.Attr(5, 18), 0x4F);
  EXPECT_EQ(run.Attr(5, 19), 0x4E);
  EXPECT_EQ(run.Char(5, 16), 0xCD) << "the brackets stand two columns in";
  EXPECT_EQ(run.Char(5, 20), 0xCD);
  EXPECT_EQ(run.Attr(10, 20), 0x4E) << "interior cleared in the window colour";
  EXPECT_EQ(run.Char(10, 20), ' ');
  // The toolkit's shadow: one column right, one row below, characters kept.
  EXPECT_EQ(run.Attr(6, 66), toolkit::ShadowAttribute);
  // The shadow is shifted with respect to the window, so it covers column 66 from row 6 and row 16
  // from column 16. The cells at row 5, column 66 and at row 16, column 15 therefore stay
  // background, as does row 17.
  EXPECT_EQ(run.Attr(16, 66), toolkit::ShadowAttribute);
  EXPECT_EQ(run.Attr(16, 16), toolkit::ShadowAttribute);
  EXPECT_EQ(run.Char(16, 16), BackgroundChar);
  EXPECT_EQ(run.Attr(5, 66), BackgroundAttr);
  EXPECT_EQ(run.Attr(16, 15), BackgroundAttr);
  EXPECT_EQ(run.Attr(17, 40), BackgroundAttr);
}

// The two lines given to the dialog and the full-width rows they should produce.
struct BodyCase {
  const char* what;
  std::string line1;
  std::string line2;
  std::vector<std::string> rows;  // interior rows from screen row 7
};

std::string Blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

// The blanks left over are halved and an odd one goes to the right: "Ok" leaves 47, so 23 before
// and 24 after, and the 12 characters of "Create new ?" leave 37, so 18 and 19. A line of 52 fills
// row 7, puts its last three characters at the left of row 8 and pushes the second line down to
// row 9.
TEST_F(MessageDialogTest, ShouldCentreTheTwoLinesOnTheInteriorsSecondAndThirdRows) {
  const std::string full(InteriorWidth, 'X');
  const std::string longer = std::string(InteriorWidth, 'L') + "MNO";
  const BodyCase cases[] = {
      {"odd room: the extra blank on the right", "Ok", "Create new ?",
       {Blanks(23) + "Ok" + Blanks(24), Blanks(18) + "Create new ?" + Blanks(19), Blanks(49)}},
      {"even room", "Abc", "Yes", {Blanks(23) + "Abc" + Blanks(23), Blanks(23) + "Yes" + Blanks(23), Blanks(49)}},
      {"empty lines are rows of blanks", "", "", {Blanks(49), Blanks(49), Blanks(49)}},
      {"a line as wide as the field", full, "Yes", {full, Blanks(23) + "Yes" + Blanks(23), Blanks(49)}},
      {"a longer line runs on and the second line follows it", longer, "Yes",
       {std::string(InteriorWidth, 'L'), "MNO" + Blanks(46), Blanks(23) + "Yes" + Blanks(23)}},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun& run = Start("");
    ASSERT_TRUE(LeaveWaiting(run, c.line1, c.line2, " T ", ButtonsOk, ButtonOk, run.program().DefaultDialogFrame));
    EXPECT_EQ(Cells(run, 6, InteriorLeft, InteriorWidth), Blanks(49)) << "the first interior row stays empty";
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(Cells(run, 7 + static_cast<int>(i), InteriorLeft, InteriorWidth), c.rows[i]) << "row " << 7 + i;
    }
    // A line of the full 49 characters ends in column 64, so the frame cell in column 65 must
    // survive it.
    EXPECT_EQ(run.Char(7, 15), 0xBA) << "the frame is left alone";
    EXPECT_EQ(run.Char(7, 65), 0xBA);
  }
  // The text colour, not the window's.
  EXPECT_EQ(run_->Attr(7, InteriorLeft), 0x4F);
  EXPECT_EQ(run_->Attr(9, 40), 0x4F);
  EXPECT_EQ(run_->Attr(10, 40), 0x4E);
}

// The frame is widened to rows 5-13, which puts the buttons on row 11 and leaves four rows of 49
// cells for text. Of the 250 characters 196 fit; the rest are dropped and the second line is not
// shown at all, instead of running over the buttons.
TEST_F(MessageDialogTest, ShouldStopABodyLineShortOfTheButtons) {
  TestRun& run = Start("");
  ui::DialogFrame frame = run.program().DefaultDialogFrame;
  frame.Top = 8;
  frame.Bottom = 10;  // rows 5-13: the body has rows 7-10 above the buttons on 11
  const std::string huge(250, 'L');
  ASSERT_TRUE(LeaveWaiting(run, huge, "second", " T ", ButtonsOk, ButtonOk, frame));
  for (const int row : {7, 8, 9, 10}) {
    EXPECT_EQ(Cells(run, row, InteriorLeft, InteriorWidth), std::string(49, 'L')) << row;
  }
  EXPECT_EQ(run.Row(11).find("second"), std::string::npos);
  // Eleven cells from column 36: left mark, caption, right mark and the shadow beside it, all
  // undamaged by the long text.
  EXPECT_EQ(Cells(run, 11, 36, 11), "\x10   Ok   \x11\xDC");
  EXPECT_EQ(run.Char(11, 35), ' ');
  EXPECT_EQ(run.Char(5, 15), 0xC9) << "nothing scrolled";
  EXPECT_EQ(Cells(run, 6, InteriorLeft, InteriorWidth), Blanks(49));
}

// Fields go Left, Top, Right, Bottom, window colour, text colour. The colours 1 and 2 are only
// markers that must come through unchanged.
struct WidenCase {
  const char* what;
  ui::DialogFrame given;
  ui::DialogFrame widened;
};

// The results fit a frame that grows one cell on each side per step until Right - Left is at least
// 50 and Bottom - Top at least 7. Rows 8-10 differ by 2, then 4, 6 and 8, and so become 5-13. A
// side at its limit stays put while the other goes on: columns 60-70 reach 52-78 after eight
// steps, and then only the left moves, to 28. A side that starts beyond its limit is kept as
// given.
TEST(DialogFrameWidening, ShouldGrowASmallFrameTowardsTheScreenEdges) {
  const WidenCase cases[] = {
      {"the default frame is wide enough", {15, 5, 65, 15, 1, 2}, {15, 5, 65, 15, 1, 2}},
      {"rows 8 to 10 become 5 to 13", {15, 8, 65, 10, 1, 2}, {15, 5, 65, 13, 1, 2}},
      {"both sides grow alike", {30, 10, 40, 12, 1, 2}, {10, 7, 60, 15, 1, 2}},
      {"an odd shortfall overshoots by one", {30, 10, 39, 13, 1, 2}, {9, 8, 60, 15, 1, 2}},
      {"the left edge holds", {1, 1, 10, 3, 1, 2}, {1, 1, 51, 8, 1, 2}},
      {"column 2 gives one step", {2, 2, 10, 3, 1, 2}, {1, 1, 51, 8, 1, 2}},
      {"the right side stops at 78, the bottom at 24", {60, 20, 70, 22, 1, 2}, {28, 17, 78, 24, 1, 2}},
      {"beyond 78 it is not pulled back", {75, 22, 80, 25, 1, 2}, {30, 18, 80, 25, 1, 2}},
      {"a big frame stays", {2, 2, 79, 24, 1, 2}, {2, 2, 79, 24, 1, 2}},
  };
  for (const WidenCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ui::DialogFrame got = ui::WidenedDialogFrame(c.given);
    EXPECT_EQ(got.Left, c.widened.Left);
    EXPECT_EQ(got.Top, c.widened.Top);
    EXPECT_EQ(got.Right, c.widened.Right);
    EXPECT_EQ(got.Bottom, c.widened.Bottom);
    EXPECT_EQ(got.WindowColour, 1);
    EXPECT_EQ(got.TextColour, 2);
  }
}

TEST_F(MessageDialogTest, ShouldShowAFrameOfRowsEightToTenOnRowsFiveToThirteen) {
  TestRun& run = Start("");
  // A reference, not a copy: the dialog is handed the program's own default frame, so the last two
  // checks would notice if widening were written back to it.
  ui::DialogFrame& frame = run.program().DefaultDialogFrame;
  frame.Top = 8;
  frame.Bottom = 10;
  ASSERT_TRUE(LeaveWaiting(run, "You want to interrupt check of files?", "", " To interrupt check? ",
                           ButtonsYesNoCancel, ButtonYes, frame));
  // The window now covers rows 5-13, with its shadow on row 14; rows 4 and 15 must still be
  // background. The buttons follow the widened bottom to row 11.
  EXPECT_EQ(run.Char(5, 15), 0xC9);
  EXPECT_EQ(run.Char(13, 65), 0xBC);
  EXPECT_EQ(run.Char(4, 15), BackgroundChar);
  EXPECT_EQ(run.Attr(14, 16), toolkit::ShadowAttribute);
  EXPECT_EQ(run.Attr(15, 16), BackgroundAttr);
  EXPECT_EQ(Cells(run, 11, 24, 10), "\x10   Yes  \x11");
  EXPECT_EQ(Cells(run, 11, 48, 10), "  Cancel  ");
  EXPECT_NE(run.Row(7).find("You want to interrupt check of files?"), std::string::npos);
  EXPECT_EQ(frame.Top, 8) << "the caller's frame is not touched";
  EXPECT_EQ(frame.Bottom, 10);
}

// The three frames take different paths: the first two need widening, in rows only and in both
// directions, and the third starts at column 0, so no window is made. The answer is not looked at.
TEST_F(MessageDialogTest, ShouldNeverChangeTheCallersFrame) {
  const ui::DialogFrame frames[] = {{15, 8, 65, 10, 0x4E, 0x4F}, {30, 10, 40, 12, 0x1F, 0x1E}, {0, 5, 65, 15, 0x4E, 0x4F}};
  for (const ui::DialogFrame& given : frames) {
    TestRun& run = Start("Right Enter");
    ui::DialogFrame frame = given;
    ui::MessageDialog(run.program(), "a", "b", " c ", ButtonsYesNo, ButtonYes, frame);
    EXPECT_EQ(frame.Left, given.Left);
    EXPECT_EQ(frame.Top, given.Top);
    EXPECT_EQ(frame.Right, given.Right);
    EXPECT_EQ(frame.Bottom, given.Bottom);
    EXPECT_EQ(frame.WindowColour, given.WindowColour);
    EXPECT_EQ(frame.TextColour, given.TextColour);
  }
}

// A way of closing the dialog and the answer it gives; the state put back must be the same for
// each.
struct RestoreCase {
  const char* keys;
  uint8_t expected;
};

// The state is set to unusual values first, so that a dialog which merely reset things to defaults
// would fail. The last script mixes an ignored key, a focus move and a click on No.
TEST_F(MessageDialogTest, ShouldPutScreenCursorTextWindowAndAttributeBack) {
  const RestoreCase cases[] = {
      {"Enter", ButtonYes},
      {"Right Enter", ButtonNo},
      {"Esc Left click:42,13", ButtonNo},
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.keys);
    TestRun& run = Start(c.keys);
    toolkit::Toolkit& kit = run.kit();
    // This text lies under the window itself. The next one begins at row 16, column 60, so its
    // first seven characters fall under the shadow, which ends at column 66, and the rest lie
    // outside.
    kit.FastWrite("Something under the dialog", 10, 20, 0x1E);
    kit.FastWrite("and beside it", 16, 60, 0x2F);
    ASSERT_TRUE(kit.crt().Window(3, 4, 70, 22));
    kit.crt().SetTextAttr(0x1F);
    kit.cursor().GotoXYAbs(7, 20);
    kit.cursor().SetShape(toolkit::CursorNormalColour);
    // The snapshots have to be taken after all the set-up above and before the dialog opens, as
    // they are what the later checks compare with.
    const std::vector<uint8_t> screen = VideoBytes(run);
    const toolkit::CursorState cursor = kit.cursor().Save();
    const toolkit::TextWindowState text = kit.crt().Save();
    const size_t windows = kit.windows().Count();

    EXPECT_EQ(ui::MessageDialog(run.program(), "Line one", "Line two", " Title ", ButtonsYesNo, ButtonYes,
                                run.program().DefaultDialogFrame),
              c.expected);

    EXPECT_EQ(VideoBytes(run), screen);
    EXPECT_EQ(kit.cursor().Save(), cursor);
    EXPECT_EQ(kit.cursor().Column(), 7);
    EXPECT_EQ(kit.cursor().Row(), 20);
    EXPECT_EQ(kit.crt().Save(), text);
    EXPECT_EQ(kit.windows().Count(), windows);
    EXPECT_FALSE(kit.mouse().PointerVisible());
  }
}

// A click position, column before row, and the answer expected after it.
struct ClickCase {
  const char* what;
  uint8_t buttons;
  uint8_t default_button;
  int column;
  int row;
  uint8_t expected;
};

// No Enter follows the click, so the click itself must both choose the button and close the
// dialog. Where there is more than one button the default is a different one, which rules out an
// answer that came from the old focus.
TEST_F(MessageDialogTest, ShouldAnswerALeftClickOnAButtonsCaptionRow) {
  // Yes 24-33, No 36-45, Cancel 48-57; Yes 30-39 and No 42-51 with two.
  const ClickCase cases[] = {
      {"first cell of Yes", ButtonsYesNoCancel, ButtonCancel, 24, ButtonRow, ButtonYes},
      {"last cell of Yes", ButtonsYesNoCancel, ButtonCancel, 33, ButtonRow, ButtonYes},
      {"middle of No", ButtonsYesNoCancel, ButtonYes, 40, ButtonRow, ButtonNo},
      {"last cell of Cancel", ButtonsYesNoCancel, ButtonYes, 57, ButtonRow, ButtonCancel},
      {"No of two", ButtonsYesNo, ButtonYes, 42, ButtonRow, ButtonNo},
      {"Ok of Ok/Cancel", ButtonsOkCancel, ButtonCancel, 39, ButtonRow, ButtonOk},
      {"the single Ok", ButtonsOk, ButtonOk, 45, ButtonRow, ButtonOk},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The script gives the column first, for example "click:24,13" for the first cell of Yes.
    const std::string keys = "click:" + std::to_string(c.column) + "," + std::to_string(c.row);
    EXPECT_EQ(Ask(keys, c.buttons, c.default_button), c.expected);
  }
}

// A click that misses must neither answer nor move the focus, so the Enter after it has to give
// the default. If column 34, the shadow beside Yes, counted as part of the button, the first row
// would answer Yes instead of Cancel.
TEST_F(MessageDialogTest, ShouldIgnoreClicksBesideTheButtons) {
  const ClickCase cases[] = {
      {"Yes's shadow beside it", ButtonsYesNoCancel, ButtonCancel, 34, ButtonRow, ButtonCancel},
      {"between Yes and No", ButtonsYesNoCancel, ButtonCancel, 35, ButtonRow, ButtonCancel},
      {"Yes's shadow below it", ButtonsYesNoCancel, ButtonCancel, 25, ButtonRow + 1, ButtonCancel},
      {"left of Yes", ButtonsYesNoCancel, ButtonCancel, 23, ButtonRow, ButtonCancel},
      {"above No", ButtonsYesNoCancel, ButtonCancel, 40, ButtonRow - 1, ButtonCancel},
      {"Cancel's shadow beside it", ButtonsYesNoCancel, ButtonYes, 58, ButtonRow, ButtonYes},
      {"between Yes and No of two", ButtonsYesNo, ButtonNo, 41, ButtonRow, ButtonNo},
      {"the body text", ButtonsYesNo, ButtonNo, 40, 7, ButtonNo},
      {"the frame", ButtonsYesNo, ButtonYes, 15, ButtonRow, ButtonYes},
      {"outside the window", ButtonsOk, ButtonOk, 5, 5, ButtonOk},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string keys = "click:" + std::to_string(c.column) + "," + std::to_string(c.row) + " Enter";
    EXPECT_EQ(Ask(keys, c.buttons, c.default_button), c.expected);
  }
}

// Column 30 is the first cell of Yes. The answer No shows that the right button neither chose Yes
// nor moved the focus to it.
TEST_F(MessageDialogTest, ShouldIgnoreTheRightButtonOnAButton) {
  EXPECT_EQ(Ask("rclick:30,13 Enter", ButtonsYesNo, ButtonNo), ButtonNo);
}

TEST_F(MessageDialogTest, ShouldShowThePointerWhileItWaitsAndHideItAfter) {
  TestRun& run = Start("");
  // Without a mouse the pointer checks below would prove nothing.
  ASSERT_TRUE(run.kit().mouse().Present());
  // Taken out beforehand, so that finding a handler installed later shows that the dialog put it
  // there.
  run.kit().mouse().RemoveEventHandler();
  ASSERT_TRUE(LeaveWaiting(run, "a", "b", " c ", ButtonsOk, ButtonOk, run.program().DefaultDialogFrame));
  EXPECT_TRUE(run.kit().mouse().PointerVisible());
  EXPECT_TRUE(run.kit().mouse().EventHandlerInstalled());

  // This replaces the run that `run` refers to, so only `closed` may be used from here on.
  TestRun& closed = Start("Enter");
  ui::MessageDialog(closed.program(), "a", "b", " c ", ButtonsOk, ButtonOk, closed.program().DefaultDialogFrame);
  EXPECT_FALSE(closed.kit().mouse().PointerVisible());
}

// The replacement body records what it is given and what is already on the screen at that moment,
// and the checks follow once the dialog is waiting. The frame it gets is the widened one, rows
// 5-13, not the caller's 8-10.
TEST_F(MessageDialogTest, ShouldCallTheInstalledBodyWithItsOwnFrameInsideTheWindowBeforeAnyKey) {
  TestRun& run = Start("");
  struct Seen {
    int calls = 0;
    std::string line1, line2;
    ui::DialogFrame frame;
    toolkit::Rect text_window;
    uint8_t attribute = 0;
    uint8_t button_mark = 0;
  } seen;
  // Captures `seen` by reference, so this body may run only while the test function is still
  // active.
  run.program().DialogBodyProc = [&seen](ui::ScreenPart& program, const std::string& line1, const std::string& line2,
                                         const ui::DialogFrame& frame) {
    ++seen.calls;
    seen.line1 = line1;
    seen.line2 = line2;
    seen.frame = frame;
    seen.text_window = program.kit.crt().Bounds();
    seen.attribute = program.kit.crt().TextAttr();
    // Row 11, column 36 is the first cell of the single Ok button, where the focus mark stands if
    // the buttons have already been drawn.
    seen.button_mark = program.kit.screen().ReadCell(11, 36).character;
    // Counted within the text window, so 1,1 is row 6, column 16 of the screen; that is why the
    // text is looked for on row 6 below.
    program.kit.crt().GotoXY(1, 1);
    program.kit.crt().Write("own body");
  };
  ui::DialogFrame frame = run.program().DefaultDialogFrame;
  frame.Top = 8;
  frame.Bottom = 10;
  // The key script is empty: the body runs before the first key is waited for.
  ASSERT_TRUE(LeaveWaiting(run, "first", "second", " T ", ButtonsOk, ButtonOk, frame));
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.line1, "first");
  EXPECT_EQ(seen.line2, "second");
  EXPECT_EQ(seen.frame.Left, 15);
  EXPECT_EQ(seen.frame.Top, 5);
  EXPECT_EQ(seen.frame.Right, 65);
  EXPECT_EQ(seen.frame.Bottom, 13);
  EXPECT_EQ(seen.frame.TextColour, 0x4F);
  // The interior of the widened window, one cell inside the frame on each side.
  EXPECT_EQ(seen.text_window, (toolkit::Rect{16, 6, 64, 12}));
  // The body starts in the window's colour; one that wants the text colour has to set it from the
  // frame it receives.
  EXPECT_EQ(seen.attribute, 0x4E);
  EXPECT_EQ(seen.button_mark, 0x10) << "the buttons are drawn before the body";
  EXPECT_NE(run.Row(6).find("own body"), std::string::npos);
  EXPECT_EQ(run.Row(7).find("first"), std::string::npos) << "the default writer did not run";
}

// Initialisation overwrites whatever body is installed, so a program that wants its own has to
// install it afterwards.
TEST_F(MessageDialogTest, ShouldLetTheInitialisationPutTheDefaultBodyBack) {
  TestRun& run = Start("");
  int own_calls = 0;
  run.program().DialogBodyProc = [&own_calls](ui::ScreenPart&, const std::string&, const std::string&,
                                              const ui::DialogFrame&) { ++own_calls; };
  ui::InitMessageDialog(run.program());
  ASSERT_TRUE(LeaveWaiting(run, "first", "second", " T ", ButtonsOk, ButtonOk, run.program().DefaultDialogFrame));
  EXPECT_EQ(own_calls, 0);
  EXPECT_NE(run.Row(7).find("first"), std::string::npos);
}

struct NoWindowCase {
  const char* what;
  ui::DialogFrame frame;
};

// All four frames are already large enough, so widening does not alter them and the bad edge
// reaches the window as given. The dialog must then give up before it touches anything: the
// screen, cursor and text state are compared with snapshots, and the answer is ButtonNone, which
// no shown button would give.
TEST_F(MessageDialogTest, ShouldAnswerNoneWithoutDrawingOrReadingWhenTheWindowCannotBeMade) {
  const NoWindowCase cases[] = {
      {"right edge past the screen", {15, 5, 90, 15, 0x4E, 0x4F}},
      {"column 0", {0, 5, 65, 15, 0x4E, 0x4F}},
      {"row 0", {15, 0, 65, 15, 0x4E, 0x4F}},
      {"bottom past the screen", {15, 20, 65, 30, 0x4E, 0x4F}},
  };
  for (const NoWindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun& run = Start("");  // a key read would halt the run
    toolkit::Toolkit& kit = run.kit();
    kit.crt().SetTextAttr(0x1F);
    kit.cursor().GotoXYAbs(7, 20);
    const std::vector<uint8_t> screen = VideoBytes(run);
    const toolkit::CursorState cursor = kit.cursor().Save();
    const toolkit::TextWindowState text = kit.crt().Save();
    bool body_called = false;
    run.program().DialogBodyProc = [&body_called](ui::ScreenPart&, const std::string&, const std::string&,
                                                  const ui::DialogFrame&) { body_called = true; };

    EXPECT_EQ(ui::MessageDialog(run.program(), "a", "b", " c ", ButtonsYesNo, ButtonYes, c.frame), ButtonNone);
    EXPECT_FALSE(body_called);
    EXPECT_EQ(VideoBytes(run), screen);
    EXPECT_EQ(kit.cursor().Save(), cursor);
    EXPECT_EQ(kit.crt().Save(), text);
    EXPECT_EQ(kit.windows().Count(), 0u);
  }
}

// Only the low four bits count, so 0xF0 is the same as no button and 0x1F the same as all four.
// The error arrives as a C++ exception that carries the code, and it has to come before the window
// is created, because the count of windows is still zero afterwards.
TEST_F(MessageDialogTest, ShouldStopOnRunTimeErrorZeroForNoButtonOrAllFour) {
  for (const uint8_t buttons : {uint8_t{0x00}, uint8_t{0x0F}, uint8_t{0xF0}, uint8_t{0x1F}}) {
    SCOPED_TRACE(static_cast<int>(buttons));
    TestRun& run = Start("Enter");
    try {
      ui::MessageDialog(run.program(), "a", "b", " c ", buttons, ButtonOk, run.program().DefaultDialogFrame);
      // Reached only if no error was raised; without it a normal return would pass unnoticed.
      ADD_FAILURE() << "the dialog returned";
    } catch (const lowlevel::RunTimeError& error) {
      EXPECT_EQ(error.code(), 0);
    }
    EXPECT_EQ(run.kit().windows().Count(), 0u) << "no window was made";
  }
}

}  // namespace
}  // namespace zv::testing
