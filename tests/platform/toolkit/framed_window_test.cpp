/*
 * Checks the toolkit's framed windows by what they leave in the fake PC's text page. The tests
 * open windows through the shared stack, read single cells back for frame, header and shadow, and
 * compare whole pages from before and after to prove that closing restores the screen. Cells count
 * from 1, and Char and Attr take the column first while Text takes the row first.
 */
#include <gtest/gtest.h>

#include "fake_pc.h"
#include "platform/toolkit/toolkit.h"

namespace zv::toolkit {
namespace {

using testing::FakePc;

// The members depend on each other in this order: tk is built on pc, and windows is a reference
// into tk.
class FramedWindowTest : public ::testing::Test {
 protected:
  WindowSpec Results() {
    WindowSpec spec;
    // Left, top, right, bottom, all inclusive. The frame takes the outer cells, which leaves
    // columns 4 to 76 and rows 4 to 21 inside.
    spec.rect = Rect{3, 3, 77, 22};
    spec.colours = {0x70, 0x70, 0x74};
    spec.header = " Results of check ";
    return spec;
  }
  FakePc pc;
  Toolkit tk{pc};
  WindowStack& windows = tk.windows();
};

TEST_F(FramedWindowTest, DrawsTheFrameWithTheToolkitsCharactersAndClearsTheInterior) {
  // A filler unlike anything the window draws, so that cleared cells and untouched cells can be
  // told apart.
  pc.FillPage(0xB0, 0x71);
  windows.SetFrameChars(DoubleFrame);
  ASSERT_TRUE(windows.OpenWindow(Results()));
  EXPECT_EQ(pc.Char(3, 3), 0xC9);
  EXPECT_EQ(pc.Char(3, 22), 0xC8);
  EXPECT_EQ(pc.Char(77, 3), 0xBB);
  EXPECT_EQ(pc.Char(77, 22), 0xBC);
  EXPECT_EQ(pc.Char(40, 22), 0xCD);
  EXPECT_EQ(pc.Char(3, 10), 0xBA);
  EXPECT_EQ(pc.Char(77, 10), 0xBA);
  EXPECT_EQ(pc.Attr(3, 3), 0x70);
  EXPECT_EQ(pc.Text(4, 4, 73), std::string(73, ' '));
  EXPECT_EQ(pc.Attr(40, 12), 0x70);
  EXPECT_EQ(pc.Char(78, 12), 0xB0) << "no shadow unless the window asks for one";
  EXPECT_EQ(pc.Attr(78, 12), 0x71);
}

TEST_F(FramedWindowTest, CentresTheHeaderInTheTopFrameInItsAttribute) {
  ASSERT_TRUE(windows.OpenWindow(Results()));
  // 73 columns between the corners, 18 of header: 27 to the left.
  EXPECT_EQ(pc.Text(3, 31, 18), " Results of check ");
  EXPECT_EQ(pc.Attr(31, 3), 0x74);
  EXPECT_EQ(pc.Char(30, 3), 0xC4);
  EXPECT_EQ(pc.Attr(30, 3), 0x70);
  // The header fills columns 31 to 48. Of the 55 cells left over the odd one goes to the right,
  // which makes 28 there. No frame characters were set, so C4h is the default line.
  EXPECT_EQ(pc.Char(49, 3), 0xC4);
}

TEST_F(FramedWindowTest, HeaderWiderThanTheFrameIsCutBetweenTheCorners) {
  WindowSpec spec = Results();
  spec.rect = Rect{10, 5, 16, 8};
  spec.header = "123456789";
  ASSERT_TRUE(windows.OpenWindow(spec));
  // Columns 10 to 16 leave five cells between the corners, and the end of the header is what gets
  // lost. The literal is split because the digits would otherwise be read as part of the hex
  // escape.
  EXPECT_EQ(pc.Text(5, 10, 7), "\xDA" "12345" "\xBF");
}

TEST_F(FramedWindowTest, ShadowDarkensTheCellsRightAndBelowKeepingTheirCharacters) {
  pc.FillPage(0xB0, 0x71);
  WindowSpec spec = Results();
  spec.rect = Rect{15, 5, 65, 12};
  spec.shadow = true;
  ASSERT_TRUE(windows.OpenWindow(spec));
  // The shadow is the window moved one cell right and down: column 66 for rows 6 to 13, and row 13
  // for columns 16 to 66.
  for (int row = 6; row <= 13; ++row) {
    EXPECT_EQ(pc.Attr(66, row), ShadowAttribute) << row;
    EXPECT_EQ(pc.Char(66, row), 0xB0) << row;
  }
  for (int col = 16; col <= 66; ++col) EXPECT_EQ(pc.Attr(col, 13), ShadowAttribute) << col;
  EXPECT_EQ(pc.Attr(66, 5), 0x71) << "the cell beside the top corner stays lit";
  EXPECT_EQ(pc.Attr(15, 13), 0x71) << "the cell under the left corner stays lit";
  EXPECT_EQ(pc.Attr(67, 8), 0x71);
}

TEST_F(FramedWindowTest, ShadowAtTheScreenEdgeIsCutOff) {
  WindowSpec spec = Results();
  // The window ends in the last column and row, so its shadow would fall on column 81 and row 26,
  // which the screen does not have.
  spec.rect = Rect{60, 20, 80, 25};
  spec.shadow = true;
  ASSERT_TRUE(windows.OpenWindow(spec));
  EXPECT_EQ(pc.Attr(1, 1), 0x07);
}

TEST_F(FramedWindowTest, DisposePutsBackScreenShadowCursorAndTextWindow) {
  pc.PatternPage();
  const std::vector<uint8_t> before = pc.Page();
  // Text window, attribute, cursor position and shape are all set to values that the new window
  // will change, so a value that is not put back shows up below.
  tk.crt().Window(10, 10, 20, 12);
  tk.crt().SetTextAttr(0x1E);
  tk.cursor().GotoXYAbs(12, 11);
  tk.cursor().SetShape(0x0E0F);
  const CursorState cursor_before = tk.cursor().Save();
  WindowSpec spec = Results();
  spec.shadow = true;

  const WindowResult w = windows.OpenWindow(spec);
  ASSERT_TRUE(w);
  EXPECT_EQ(tk.crt().Bounds(), (Rect{4, 4, 76, 21})) << "the interior is the text window while it is open";
  EXPECT_EQ(tk.crt().TextAttr(), 0x70);
  EXPECT_EQ(tk.cursor().Column(), 4);
  // Writing moves the cursor and Hide changes its shape, so the restore has real differences to
  // undo.
  tk.crt().WriteLn("written inside");
  tk.cursor().Hide();

  EXPECT_EQ(windows.DisposeWindow(w.id), WindowStatus::Ok);
  EXPECT_EQ(pc.Page(), before);
  EXPECT_EQ(tk.cursor().Save(), cursor_before);
  EXPECT_EQ(tk.crt().Bounds(), (Rect{10, 10, 20, 12}));
  EXPECT_EQ(tk.crt().TextAttr(), 0x1E);
  EXPECT_FALSE(windows.Exists(w.id));
}

// Each window casts the shadow its own description asks for, whatever the
// windows under it do.
TEST_F(FramedWindowTest, ShadowIsEachWindowsOwn) {
  pc.FillPage(0xB0, 0x71);
  WindowSpec shadowed = Results();
  shadowed.rect = Rect{15, 5, 65, 12};
  shadowed.shadow = true;
  WindowSpec flat = Results();
  flat.rect = Rect{20, 15, 40, 18};
  const WindowResult lower = windows.OpenWindow(shadowed);
  const WindowResult upper = windows.OpenWindow(flat);
  ASSERT_TRUE(lower && upper);
  EXPECT_EQ(pc.Attr(66, 8), ShadowAttribute);
  // Column 41 and row 19 are the cells just right of and just below the flat window, where a
  // shadow would have fallen.
  EXPECT_EQ(pc.Attr(41, 16), 0x71);
  EXPECT_EQ(pc.Attr(30, 19), 0x71);
  EXPECT_EQ(windows.DisposeWindow(upper.id), WindowStatus::Ok);
  EXPECT_EQ(windows.DisposeWindow(lower.id), WindowStatus::Ok);
  EXPECT_EQ(pc.Attr(66, 8), 0x71) << "the shadow goes with a window that kept its background";
}

// A window that keeps nothing of what it covers leaves its picture behind
// when it goes; the cursor and the text window still come back.
TEST_F(FramedWindowTest, WindowThatKeepsNothingLeavesItsPictureBehind) {
  pc.PatternPage();
  tk.crt().Window(10, 10, 20, 12);
  const CursorState cursor_before = tk.cursor().Save();
  WindowSpec spec = Results();
  spec.save_under = false;
  const WindowResult w = windows.OpenWindow(spec);
  ASSERT_TRUE(w);
  tk.crt().Write("Check Done!");
  // Taken after the text is written: disposing must not change a single cell of this picture.
  const std::vector<uint8_t> drawn = pc.Page();

  EXPECT_EQ(windows.DisposeWindow(w.id), WindowStatus::Ok);
  EXPECT_EQ(pc.Page(), drawn);
  EXPECT_EQ(pc.Text(4, 4, 11), "Check Done!");
  EXPECT_EQ(tk.cursor().Save(), cursor_before);
  EXPECT_EQ(tk.crt().Bounds(), (Rect{10, 10, 20, 12}));
  EXPECT_FALSE(windows.Exists(w.id));
}

TEST_F(FramedWindowTest, StackedWindowsComeOffInTurnAndOnlyFromTheTop) {
  pc.PatternPage();
  const std::vector<uint8_t> before = pc.Page();
  WindowSpec results = Results();
  results.shadow = true;
  const WindowResult lower = windows.OpenWindow(results);
  const std::vector<uint8_t> with_lower = pc.Page();
  WindowSpec dialog = results;
  dialog.rect = Rect{15, 18, 65, 20};
  const WindowResult upper = windows.OpenWindow(dialog);
  ASSERT_TRUE(lower && upper);
  // What the lower window saved dates from before the upper one was opened, and the two overlap.
  // The refusal changes nothing, so the upper window can still be disposed of next.
  EXPECT_EQ(windows.DisposeWindow(lower.id), WindowStatus::NotOnTop);
  EXPECT_EQ(windows.DisposeWindow(upper.id), WindowStatus::Ok);
  EXPECT_EQ(pc.Page(), with_lower);
  EXPECT_EQ(windows.DisposeWindow(lower.id), WindowStatus::Ok);
  EXPECT_EQ(pc.Page(), before);
  // An id that has left the stack is unknown, which is a different answer from being covered by
  // another window.
  EXPECT_EQ(windows.DisposeWindow(lower.id), WindowStatus::NoSuchWindow);
}

TEST_F(FramedWindowTest, OpeningFailsCleanlyWhenTheRectangleDoesNotFit) {
  pc.PatternPage();
  const std::vector<uint8_t> before = pc.Page();
  // In turn: left of column 1, right of column 80, below row 25, left and right swapped, and two
  // columns wide, which leaves no room inside the frame.
  const Rect bad[] = {{0, 5, 20, 10}, {70, 5, 81, 10}, {10, 20, 30, 26}, {30, 5, 20, 10}, {10, 5, 11, 10}};
  for (const Rect& r : bad) {
    WindowSpec spec = Results();
    spec.rect = r;
    const WindowResult w = windows.OpenWindow(spec);
    EXPECT_EQ(w.status, WindowStatus::DoesNotFit) << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
    // Id 0 stands for no window, and a failed open adds nothing to the stack.
    EXPECT_EQ(w.id, 0);
  }
  EXPECT_EQ(pc.Page(), before);
  EXPECT_EQ(windows.Count(), 0u);
}

TEST_F(FramedWindowTest, WindowMadeButNotDisplayedDrawsNothingUntilDisplayed) {
  pc.PatternPage();
  const std::vector<uint8_t> before = pc.Page();
  const WindowResult w = windows.MakeWindow(Results());
  ASSERT_TRUE(w);
  EXPECT_EQ(pc.Page(), before);
  EXPECT_EQ(windows.DisplayWindow(w.id), WindowStatus::Ok);
  // A second display is refused by status.
  EXPECT_EQ(windows.DisplayWindow(w.id), WindowStatus::AlreadyShown);
  EXPECT_NE(pc.Page(), before);
}

TEST_F(FramedWindowTest, WindowKeepsTheFrameCharactersItWasMadeWith) {
  windows.SetFrameChars(DoubleFrame);
  WindowSpec spec = Results();
  // The characters in the spec win over those of the stack for this window only; the stack's own
  // setting must come through unchanged.
  spec.frame_chars = FrameChars{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_TRUE(windows.OpenWindow(spec));
  EXPECT_EQ(pc.Char(3, 3), 0xFF);
  EXPECT_EQ(pc.Char(20, 22), 0xFF);
  EXPECT_EQ(windows.GetFrameChars(), DoubleFrame);
}

}  // namespace
}  // namespace zv::toolkit
