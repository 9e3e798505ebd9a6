/*
 * Checks direct writes, saving, restoring and scrolling on a Screen over a fake text page of 80 by
 * 25 cells. Each test puts known cells on the page, makes its calls and reads the cells back, both
 * inside the area and beside it. Coordinates are one-based and rectangles include their last
 * column and row. Parts beyond the page edge are dropped, not wrapped.
 */
#include <gtest/gtest.h>

#include "fake_pc.h"
#include "platform/toolkit/screen.h"

namespace zv::toolkit {
namespace {

using testing::FakePc;

struct FastWriteCase {
  const char* name;
  const char* text;
  int row, column;
  int expect_row, expect_column;  // where the first written character lands
  const char* expect;             // what shows from there
};

class FastWriteTest : public ::testing::TestWithParam<FastWriteCase> {};

// The attribute 4Eh marks what FastWrite touched, because the page starts out in 07h. Counting the
// marked cells also catches writes in the wrong place, and it is what gives the case with no
// expected text its meaning.
TEST_P(FastWriteTest, WritesTextAndAttributeClippedAtThePageEdge) {
  const FastWriteCase& c = GetParam();
  FakePc pc;
  pc.FillPage('.', 0x07);
  Screen screen(pc);
  screen.FastWrite(c.text, c.row, c.column, 0x4E);
  const std::string shown = c.expect;
  EXPECT_EQ(pc.Text(c.expect_row, c.expect_column, static_cast<int>(shown.size())), shown);
  for (int i = 0; i < static_cast<int>(shown.size()); ++i) EXPECT_EQ(pc.Attr(c.expect_column + i, c.expect_row), 0x4E);
  // Nothing else on the page changed.
  int changed = 0;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) changed += pc.Attr(col, row) == 0x4E;
  EXPECT_EQ(changed, static_cast<int>(shown.size()));
  EXPECT_EQ(pc.cursor_position, 0) << "a direct write never moves the cursor";
}

// From column -2, x, y and z fall on columns -2, -1 and 0 and are dropped, so A lands in column 1.
// From column 71, eleven characters would reach column 81, so the last is cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, FastWriteTest,
    ::testing::Values(FastWriteCase{"Inside", "Zelvanic", 1, 2, 1, 2, "Zelvanic"},
                      FastWriteCase{"CutAtColumn80", "1.50 [034]x", 1, 71, 1, 71, "1.50 [034]"},
                      FastWriteCase{"NoWrapIntoNextRow", "abc", 24, 79, 24, 79, "ab"},
                      FastWriteCase{"LeftPartCutBeforeColumn1", "xyzAB", 25, -2, 25, 1, "AB"},
                      FastWriteCase{"RowOffThePage", "lost", 26, 1, 25, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenTest, SavedAreaComesBackByteForByte) {
  FakePc pc;
  pc.PatternPage();
  const std::vector<uint8_t> before = pc.Page();
  Screen screen(pc);
  const SavedArea saved = screen.Save(Rect{10, 5, 30, 12});
  // Overwrites the saved area along with the rest, so the comparison fails if Restore does nothing
  // or writes too much.
  screen.Fill(Rect{1, 1, 80, 25}, 0xB0, 0x71);
  screen.Restore(saved);
  const std::vector<uint8_t> after = pc.Page();
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const size_t at = static_cast<size_t>(((row - 1) * 80 + col - 1) * 2);
      const bool inside = col >= 10 && col <= 30 && row >= 5 && row <= 12;
      if (inside) {
        // ASSERT stops at the first wrong cell, where EXPECT could report up to 2000 of them.
        ASSERT_EQ(after[at], before[at]) << col << "," << row;
        ASSERT_EQ(after[at + 1], before[at + 1]) << col << "," << row;
      } else {
        ASSERT_EQ(after[at], 0xB0) << "restore wrote outside its area at " << col << "," << row;
      }
    }
  }
}

TEST(ScreenTest, SaveOfAnAreaOverTheEdgeKeepsOnlyThePartOnThePage) {
  FakePc pc;
  Screen screen(pc);
  const SavedArea saved = screen.Save(Rect{75, 20, 85, 30});
  EXPECT_EQ(saved.area, (Rect{75, 20, 80, 25}));
  // The area is cut to columns 75 to 80 and rows 20 to 25, at two bytes a cell: 72 bytes. The
  // clipped rectangle is stored with them, so area and byte count agree.
  EXPECT_EQ(saved.bytes.size(), 6u * 6u * 2u);
}

TEST(ScreenTest, ScrollUpMovesRowsAndBlanksTheLastInTheGivenAttribute) {
  FakePc pc;
  Screen screen(pc);
  screen.FastWrite("one", 3, 5, 0x07);
  screen.FastWrite("two", 4, 5, 0x07);
  screen.FastWrite("out", 4, 20, 0x07);
  // Two rows scrolled by one: row 4 moves to row 3 and row 4 becomes blank.
  screen.ScrollUp(Rect{5, 3, 10, 4}, 1, 0x1F);
  EXPECT_EQ(pc.Text(3, 5, 3), "two");
  EXPECT_EQ(pc.Text(4, 5, 6), "      ");
  EXPECT_EQ(pc.Attr(5, 4), 0x1F);
  EXPECT_EQ(pc.Text(4, 20, 3), "out") << "cells beside the area stay";
}

}  // namespace
}  // namespace zv::toolkit
