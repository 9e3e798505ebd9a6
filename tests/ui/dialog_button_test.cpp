#include "ui/dialog_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_test_support.h"

namespace zv::testing {
namespace {

using ui::DialogButton;

constexpr uint8_t WindowAttr = 0x4E;
constexpr uint8_t FocusedAttr = 0x7F;
constexpr uint8_t NormalAttr = 0x78;
constexpr uint8_t ShadowAttr = 0x40;  // the window's red, black foreground
constexpr uint8_t BlankAttr = 0x44;   // red on red

// A patch of dialog window with the cursor and attribute a dialog leaves
// when it makes its buttons.
class DialogButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = StartDialogRun(machine_, "");
    kit().screen().Fill(toolkit::Rect{20, 8, 60, 14}, ' ', WindowAttr);
    kit().crt().SetTextAttr(WindowAttr);
    kit().cursor().GotoXYAbs(3, 3);
    kit().cursor().SetShape(toolkit::CursorNormalColour);
  }
  toolkit::Toolkit& kit() { return run_->kit(); }
  TestRun& run() { return *run_; }

  TestMachine machine_;
  std::unique_ptr<TestRun> run_;
};

TEST_F(DialogButtonTest, ShouldInitWithTheStandardCaptionUnfocusedAndRecordTheCursorAndAttribute) {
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
    EXPECT_EQ(button.Caption, caption);
    EXPECT_EQ(button.Width, 10);
    EXPECT_EQ(button.Id, id);
    EXPECT_FALSE(button.Focused);
    EXPECT_FALSE(button.WindowRelative);
    EXPECT_EQ(button.FocusedForeground, 15);
    EXPECT_EQ(button.FocusedBackground, 7);
    EXPECT_EQ(button.NormalForeground, 8);
    EXPECT_EQ(button.NormalBackground, 7);
    EXPECT_EQ(button.SavedAttribute, WindowAttr);
    EXPECT_EQ(button.SavedCursorPosition, 0x0202);
    EXPECT_EQ(button.SavedCursorShape, toolkit::CursorNormalColour);
    EXPECT_EQ(button.HitArea.Left, 30);
    EXPECT_EQ(button.HitArea.Top, 10);
    EXPECT_EQ(button.HitArea.Right, 39);
    EXPECT_EQ(button.HitArea.Bottom, 10);
    EXPECT_EQ(Cells(run(), 10, 30, 10), " " + caption + " ");
    EXPECT_EQ(run().Attr(10, 30), NormalAttr);
    EXPECT_EQ(run().Attr(10, 39), NormalAttr);
    EXPECT_EQ(run().Char(10, 40), 0xDC);
    EXPECT_EQ(run().Attr(10, 40), ShadowAttr);
    EXPECT_EQ(Cells(run(), 11, 31, 10), std::string(10, '\xDF'));
    EXPECT_EQ(run().Attr(11, 31), ShadowAttr);
    EXPECT_EQ(run().Attr(11, 30), WindowAttr);
  }
}

TEST_F(DialogButtonTest, ShouldSizeItselfAndItsShadowByItsOwnCaption) {
  DialogButton own(kit(), "Retry", 30, 10, ui::ButtonOk);
  EXPECT_EQ(own.Width, 7);
  EXPECT_EQ(own.HitArea.Right, 36);
  EXPECT_EQ(Cells(run(), 10, 30, 8), " Retry \xDC");
  EXPECT_EQ(Cells(run(), 11, 31, 8), std::string(7, '\xDF') + " ");

  DialogButton none(kit(), "", 30, 12, ui::ButtonNone);
  EXPECT_EQ(none.Caption, "");
  EXPECT_EQ(none.Width, 2);
}

TEST_F(DialogButtonTest, ShouldDrawFocusMarksWhenSelectedAndLeaveTheAttributeAndHideTheCursor) {
  DialogButton button(kit(), "", 30, 10, ui::ButtonYes);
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

TEST_F(DialogButtonTest, ShouldPressAnUnfocusedButtonWithoutBlankingItsFirstCell) {
  DialogButton button(kit(), "", 30, 10, ui::ButtonNo);
  button.Press();
  EXPECT_EQ(run().Char(10, 30), ' ');
  EXPECT_EQ(run().Attr(10, 30), NormalAttr);
  EXPECT_EQ(Cells(run(), 10, 31, 10), "\x10   No   \x11");
  EXPECT_EQ(run().Attr(11, 35), BlankAttr);
}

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

TEST_F(DialogButtonTest, ShouldDrawInTheTextWindowsCoordinatesWhenAskedTo) {
  ASSERT_TRUE(kit().crt().Window(11, 6, 70, 20));
  DialogButton button(kit(), "", 10, 4, ui::ButtonOk);
  EXPECT_EQ(Cells(run(), 4, 10, 10), "    Ok    ") << "Init draws on the screen's own coordinates";
  button.UseWindowCoordinates();
  EXPECT_TRUE(button.WindowRelative);
  button.Select();
  EXPECT_EQ(Cells(run(), 9, 20, 11), "\x10   Ok   \x11\xDC");
  EXPECT_EQ(Cells(run(), 10, 21, 10), std::string(10, '\xDF'));
  button.UseScreenCoordinates();
  EXPECT_FALSE(button.WindowRelative);
}

TEST_F(DialogButtonTest, ShouldPutTheCursorAndAttributeBackWhenDone) {
  DialogButton button(kit(), "", 30, 10, ui::ButtonOk);
  button.Select();
  kit().cursor().GotoXYAbs(70, 22);
  kit().crt().SetTextAttr(0x17);
  button.Done();
  EXPECT_EQ(kit().cursor().Column(), 3);
  EXPECT_EQ(kit().cursor().Row(), 3);
  EXPECT_EQ(kit().cursor().Shape(), toolkit::CursorNormalColour);
  EXPECT_EQ(kit().crt().TextAttr(), WindowAttr);
}

TEST_F(DialogButtonTest, ShouldTakeTransferredSettingsWithoutDrawingAndMoveItsHitArea) {
  DialogButton button(kit(), "", 30, 10, ui::ButtonOk);
  const std::vector<uint8_t> screen = VideoBytes(run());
  ui::DialogButtonSettings settings;
  settings.Caption = " Retry ";
  settings.Column = 22;
  settings.Row = 12;
  settings.Width = 9;
  settings.Id = ui::ButtonCancel;
  settings.FocusedForeground = 14;
  button.TransferData(settings);
  EXPECT_EQ(VideoBytes(run()), screen);
  EXPECT_EQ(button.Caption, " Retry ");
  EXPECT_EQ(button.Id, ui::ButtonCancel);
  EXPECT_EQ(button.FocusedForeground, 14);
  EXPECT_TRUE(button.HitTest(22, 12));
  EXPECT_TRUE(button.HitTest(30, 12));
  EXPECT_FALSE(button.HitTest(31, 12));
  EXPECT_FALSE(button.HitTest(30, 10));
}

}  // namespace
}  // namespace zv::testing
