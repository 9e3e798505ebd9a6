/*
 * Checks a dialog button by reading back the screen cells it draws: label, focus marks, shadow and
 * pressed look, along with the clicks it accepts. The fixture paints a patch of window and sets
 * the text attribute first, because a button takes its shadow's background from the attribute in
 * force when it is made. Most tests put the button at column 30, row 10, so a standard one covers
 * columns 30 to 39.
 */
#include "ui/dialog_button.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "dialog_test_support.h"

namespace zv::testing {
namespace {

using ui::DialogButton;

constexpr uint8_t WindowAttr = 0x4E;
constexpr uint8_t FocusedAttr = 0x7F;
constexpr uint8_t NormalAttr = 0x78;
constexpr uint8_t ShadowAttr = 0x40;  // the window's red, black foreground
// Foreground and background are the same, so whatever character stands in the cell cannot be seen.
constexpr uint8_t BlankAttr = 0x44;   // red on red

// A patch of dialog window with the cursor and attribute a dialog leaves
// when it makes its buttons.
class DialogButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = StartDialogRun(machine_, "");
    kit().screen().Fill(toolkit::Rect{20, 8, 60, 14}, ' ', WindowAttr);
    // Must be set before a button is made; the tests expect the shadow in this colour's red.
    kit().crt().SetTextAttr(WindowAttr);
    kit().cursor().GotoXYAbs(3, 3);
    kit().cursor().SetShape(toolkit::CursorNormalColour);
  }
  toolkit::Toolkit& kit() { return run_->kit(); }
  TestRun& run() { return *run_; }

  // Declared before the run, so the run is destroyed first and the machine's folder goes last.
  TestMachine machine_;
  std::unique_ptr<TestRun> run_;
};

// A standard caption is 8 cells and the marks add one on each side, giving a width of 10. The
// shadow is a lower half block (DCh) at column 40 and upper half blocks (DFh) on the row below,
// shifted one cell right to columns 31 to 40.
TEST_F(DialogButtonTest, ShouldStartWithTheStandardCaptionUnfocusedInTheWindowsColour) {
  const std::pair<uint8_t, std::string> cases[] = {
      {ui::ButtonOk, "   Ok   "},
      {ui::ButtonYes, "   Yes  "},
      {ui::ButtonNo, "   No   "},
      {ui::ButtonCancel, " Cancel "},
  };
  for (const auto& [id, caption] : cases) {
    SCOPED_TRACE(caption);
    kit().cursor().GotoXYAbs(3, 3);
    kit().cursor().SetShape(toolkit::CursorNormalColour);
    DialogButton button(kit(), "", 30, 10, id);
    EXPECT_EQ(button.caption(), caption);
    EXPECT_EQ(button.width(), 10);
    EXPECT_EQ(button.id(), id);
    EXPECT_FALSE(button.IsSelected());
    EXPECT_EQ(Cells(run(), 10, 30, 10), " " + caption + " ");
    EXPECT_EQ(run().Attr(10, 30), NormalAttr);
    EXPECT_EQ(run().Attr(10, 39), NormalAttr);
    EXPECT_EQ(run().Char(10, 40), 0xDC);
    EXPECT_EQ(run().Attr(10, 40), ShadowAttr);
    EXPECT_EQ(Cells(run(), 11, 31, 10), std::string(10, '\xDF'));
    EXPECT_EQ(run().Attr(11, 31), ShadowAttr);
    EXPECT_EQ(run().Attr(11, 30), WindowAttr);
    EXPECT_EQ(kit().crt().TextAttr(), WindowAttr);
  }
}

// "Retry" has 5 letters and two mark cells, so it covers columns 30 to 36 and column 37 is already
// shadow. Without a caption only the two mark cells remain.
TEST_F(DialogButtonTest, ShouldSizeItselfAndItsShadowByItsOwnCaption) {
  DialogButton own(kit(), "Retry", 30, 10, ui::ButtonOk);
  EXPECT_EQ(own.width(), 7);
  EXPECT_TRUE(own.HitTest(36, 10));
  EXPECT_FALSE(own.HitTest(37, 10));
  EXPECT_EQ(Cells(run(), 10, 30, 8), " Retry \xDC");
  EXPECT_EQ(Cells(run(), 11, 31, 8), std::string(7, '\xDF') + " ");

  DialogButton none(kit(), "", 30, 12, ui::ButtonNone);
  EXPECT_EQ(none.caption(), "");
  EXPECT_EQ(none.width(), 2);
}

TEST_F(DialogButtonTest, ShouldDrawFocusMarksWhenSelectedAndLeaveTheAttributeAndHideTheCursor) {
  DialogButton button(kit(), "", 30, 10, ui::ButtonYes);
  // Changed after the button was made, to show that drawing neither uses this attribute nor alters
  // it.
  kit().crt().SetTextAttr(0x1F);
  kit().cursor().SetShape(toolkit::CursorNormalColour);

  button.Select();
  EXPECT_TRUE(button.IsSelected());
  EXPECT_EQ(Cells(run(), 10, 30, 11), "\x10   Yes  \x11\xDC");
  EXPECT_EQ(run().Attr(10, 30), FocusedAttr);
  EXPECT_EQ(run().Attr(10, 39), FocusedAttr);
  EXPECT_EQ(run().Attr(10, 40), ShadowAttr) << "the shadow keeps the window's colour, not the attribute now";
  EXPECT_EQ(kit().crt().TextAttr(), 0x1F);
  EXPECT_EQ(kit().cursor().Shape(), toolkit::CursorHidden);

  button.Toggle();
  EXPECT_FALSE(button.IsSelected());
  EXPECT_EQ(Cells(run(), 10, 30, 10), "    Yes   ");
  EXPECT_EQ(run().Attr(10, 30), NormalAttr);
  button.Toggle();
  EXPECT_TRUE(button.IsSelected());
  button.Deselect();
  EXPECT_FALSE(button.IsSelected());
  EXPECT_EQ(run().Char(10, 30), ' ');
}

// The label moves to columns 31 to 40 and so covers the shadow's cell at column 40. The shadow row
// below is blanked by colour, and column 41 stays plain window.
TEST_F(DialogButtonTest, ShouldPressByBlankingLabelAndShadowAndDrawingTheLabelOneCellRight) {
  DialogButton button(kit(), "", 30, 10, ui::ButtonNo);
  button.Select();
  button.Press();
  EXPECT_EQ(run().Attr(10, 30), BlankAttr) << "the first cell vanishes into the window";
  EXPECT_EQ(Cells(run(), 10, 31, 10), "\x10   No   \x11");
  EXPECT_EQ(run().Attr(10, 31), FocusedAttr);
  EXPECT_EQ(run().Attr(10, 40), FocusedAttr) << "over the former shadow";
  for (int column = 31; column <= 40; ++column) EXPECT_EQ(run().Attr(11, column), BlankAttr) << column;
  EXPECT_EQ(run().Attr(10, 41), WindowAttr);
}

// Here column 30 keeps the normal attribute instead of the blank one, while the shifted label is
// still drawn with its marks.
TEST_F(DialogButtonTest, ShouldPressAnUnfocusedButtonWithoutBlankingItsFirstCell) {
  DialogButton button(kit(), "", 30, 10, ui::ButtonNo);
  button.Press();
  EXPECT_EQ(run().Char(10, 30), ' ');
  EXPECT_EQ(run().Attr(10, 30), NormalAttr);
  EXPECT_EQ(Cells(run(), 10, 31, 10), "\x10   No   \x11");
  EXPECT_EQ(run().Attr(11, 35), BlankAttr);
}

// The right edge is exclusive: column 39 hits and column 40, the shadow, does not. The shadow row
// misses too.
TEST_F(DialogButtonTest, ShouldBeHitOnlyOnItsCaptionRowFromMarkToMark) {
  const DialogButton button(kit(), "", 30, 10, ui::ButtonOk);
  const std::tuple<int, int, bool> cases[] = {
      {29, 10, false}, {30, 10, true}, {35, 10, true}, {39, 10, true},  {40, 10, false},
      {31, 11, false}, {35, 9, false}, {39, 11, false}, {0, 0, false},
  };
  for (const auto& [column, row, hit] : cases) {
    EXPECT_EQ(button.HitTest(column, row), hit) << column << "," << row;
  }
}

TEST_F(DialogButtonTest, ShouldStandOnTheScreensOwnCoordinatesInsideATextWindow) {
  // Counted from this window's corner, column 10, row 4 would be column 20, row 9 of the screen;
  // the button must appear at 10, 4 of the screen itself.
  ASSERT_TRUE(kit().crt().Window(11, 6, 70, 20));
  DialogButton button(kit(), "", 10, 4, ui::ButtonOk);
  EXPECT_EQ(Cells(run(), 4, 10, 10), "    Ok    ");
  button.Select();
  EXPECT_EQ(Cells(run(), 4, 10, 11), "\x10   Ok   \x11\xDC");
  EXPECT_EQ(Cells(run(), 5, 11, 10), std::string(10, '\xDF'));
  EXPECT_TRUE(button.HitTest(10, 4));
}

}  // namespace
}  // namespace zv::testing
