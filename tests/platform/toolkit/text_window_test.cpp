/*
 * Checks the text window: positions inside it, wrapping and scrolling, control characters,
 * colours, mode setting and the cursor. Tests write through the toolkit's window and then look at
 * the fake's page and cursor to see where the output landed. Window and cursor positions carry
 * over from one call to the next, so the order of writes within a test matters.
 */
#include <gtest/gtest.h>

#include "fake_pc.h"
#include "platform/toolkit/toolkit.h"

namespace zv::toolkit {
namespace {

using testing::FakePc;

class TextWindowTest : public ::testing::Test {
 protected:
  FakePc pc;
  Toolkit tk{pc};
  // Refers into the toolkit above, which in turn is constructed from the fake, so the declaration
  // order has to stay.
  TextWindow& crt = tk.crt();
};

TEST_F(TextWindowTest, PositionsAreRelativeToTheWindow) {
  ASSERT_TRUE(crt.Window(17, 3, 63, 19));
  EXPECT_EQ(crt.WhereX(), 1);
  EXPECT_EQ(crt.WhereY(), 1);
  // Row 16 of a window starting at row 3 is screen row 3 + 16 - 1 = 18. The window is 47 columns
  // wide, so column 48 below is outside, and the whole move is dropped rather than clamped.
  crt.GotoXY(1, 16);
  EXPECT_EQ(tk.cursor().Column(), 17);
  EXPECT_EQ(tk.cursor().Row(), 18);
  crt.GotoXY(48, 1);  // one column past the right edge: ignored
  EXPECT_EQ(crt.WhereX(), 1);
  EXPECT_EQ(crt.WhereY(), 16);
}

TEST_F(TextWindowTest, RectangleOffTheScreenLeavesTheWindowAsItWas) {
  ASSERT_TRUE(crt.Window(4, 4, 76, 21));
  EXPECT_FALSE(crt.Window(10, 10, 81, 12));
  // The bottom row lies above the top row. Like the rectangle before it, this is refused and the
  // earlier bounds stay.
  EXPECT_FALSE(crt.Window(10, 12, 20, 11));
  EXPECT_EQ(crt.Bounds(), (Rect{4, 4, 76, 21}));
}

TEST_F(TextWindowTest, WriteWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  pc.FillPage('.', 0x07);
  crt.Window(11, 5, 15, 7);  // five columns, three rows
  crt.SetTextAttr(0x1F);
  crt.Write("abcdefghijklmnopq");
  // Three rows held 15 characters; the 16th and 17th scrolled the window.
  EXPECT_EQ(pc.Text(5, 11, 5), "fghij");
  EXPECT_EQ(pc.Text(6, 11, 5), "klmno");
  EXPECT_EQ(pc.Text(7, 11, 5), "pq   ");
  EXPECT_EQ(pc.Attr(15, 7), 0x1F) << "the row that came free is blank in the text attribute";
  EXPECT_EQ(pc.Text(5, 10, 1), ".") << "nothing outside the window moved";
  EXPECT_EQ(pc.Text(4, 11, 5), ".....");
  EXPECT_EQ(pc.Text(8, 11, 5), ".....");
  // Two characters stand in the last row, so the next one goes to column 3.
  EXPECT_EQ(crt.WhereX(), 3);
  EXPECT_EQ(crt.WhereY(), 3);
}

TEST_F(TextWindowTest, ControlCharactersMoveTheCursorAndRingTheBell) {
  crt.Window(21, 2, 40, 4);
  // After abc the cursor is in column 4. Two steps back put it on b, which X replaces.
  crt.Write("abc\b\bX");   // backspace steps back without erasing
  EXPECT_EQ(pc.Text(2, 21, 3), "aXc");
  crt.Write("\rY");         // carriage return: back to the left edge
  EXPECT_EQ(pc.Text(2, 21, 3), "YXc");
  // Y left the cursor in window column 2, and the window starts at column 21, so Z appears in
  // screen column 22.
  crt.Write("\nZ");         // line feed keeps the column
  EXPECT_EQ(pc.Text(3, 22, 1), "Z");
  crt.GotoXY(1, 3);
  crt.Write("\b");          // at the left edge a backspace does nothing
  EXPECT_EQ(crt.WhereX(), 1);
  EXPECT_TRUE(pc.tones_hz.empty());
  crt.Write("\a");
  EXPECT_EQ(pc.tones_hz.size(), 1u);
  EXPECT_GT(pc.elapsed_us, 0u) << "the bell lasts a while, through the BIOS wait";
  EXPECT_EQ(pc.Text(4, 21, 1), " ") << "the bell draws nothing";
}

TEST_F(TextWindowTest, WriteLnAtTheLastRowScrollsTheWindowUp) {
  crt.Window(1, 1, 80, 3);
  crt.WriteLn("first");
  crt.WriteLn("second");
  crt.WriteLn("third");
  // The third line end has no row left to move to, so the window scrolls: the first line is lost
  // and the cursor stays in row 3 on a blank row.
  EXPECT_EQ(pc.Text(1, 1, 6), "second");
  EXPECT_EQ(pc.Text(2, 1, 5), "third");
  EXPECT_EQ(crt.WhereY(), 3);
  EXPECT_EQ(crt.WhereX(), 1);
}

TEST_F(TextWindowTest, ColoursChangeOnlyTheirHalfOfTheAttribute) {
  crt.SetTextAttr(0x4E);
  crt.TextColor(15);
  EXPECT_EQ(crt.TextAttr(), 0x4F);
  crt.TextBackground(1);
  EXPECT_EQ(crt.TextAttr(), 0x1F);
  // The background is the high half and the text colour the low half, with 80h for blinking. On
  // 1Fh, the colour 8Eh keeps background 10h and adds 0Eh and 80h, which gives 9Eh.
  crt.TextColor(0x8E);  // yellow, blinking
  EXPECT_EQ(crt.TextAttr(), 0x9E);
}

TEST_F(TextWindowTest, ModeSetGivesBackTheWholeScreen) {
  crt.Window(4, 4, 76, 21);
  crt.SetTextAttr(0x70);
  crt.TextMode(TextModeColour80);
  EXPECT_EQ(pc.video_mode, 3);
  // The mode set drops the smaller window and the attribute 70h chosen above, so callers have to
  // set both again afterwards.
  EXPECT_EQ(crt.Bounds(), FullScreen);
  EXPECT_EQ(crt.TextAttr(), 0x07);
  EXPECT_EQ(crt.VideoMode(), 3);
  crt.ClrScr();
  EXPECT_EQ(tk.cursor().Row(), 1);
}

TEST_F(TextWindowTest, CursorHidesShowsNormallyAndReadsBack) {
  tk.cursor().Hide();
  EXPECT_EQ(tk.cursor().Shape(), CursorHidden);
  tk.cursor().ShowNormal();
  EXPECT_EQ(pc.cursor_shape, 0x0607);
  tk.cursor().GotoXYAbs(80, 25);
  // The BIOS position is zero-based, with the row in the high byte: row 25 is 18h and column 80 is
  // 4Fh.
  EXPECT_EQ(pc.cursor_position, 0x184F);
  EXPECT_EQ(tk.cursor().Column(), 80);
  EXPECT_EQ(tk.cursor().Row(), 25);
  // In the monochrome mode the normal cursor has other scan lines, so ShowNormal has to go by the
  // current mode.
  pc.video_mode = 7;
  tk.cursor().ShowNormal();
  EXPECT_EQ(pc.cursor_shape, 0x0B0C);
}

}  // namespace
}  // namespace zv::toolkit
