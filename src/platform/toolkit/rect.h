// Screen rectangles in the program's own terms: 1-based columns and rows,
// both corners inside the rectangle.
#pragma once

#include <algorithm>

namespace zv::toolkit {

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;

struct Rect {
  int left = 1;
  int top = 1;
  int right = ScreenColumns;
  int bottom = ScreenRows;

  constexpr int Width() const { return right - left + 1; }
  constexpr int Height() const { return bottom - top + 1; }
  constexpr bool Empty() const { return right < left || bottom < top; }
  constexpr bool Contains(int column, int row) const {
    return column >= left && column <= right && row >= top && row <= bottom;
  }
  // Whole and non-empty inside the 80 x 25 page.
  constexpr bool OnScreen() const {
    return !Empty() && left >= 1 && top >= 1 && right <= ScreenColumns && bottom <= ScreenRows;
  }
  // The part of the rectangle that lies on the page (may come out empty).
  constexpr Rect ClippedToScreen() const {
    return Rect{std::max(left, 1), std::max(top, 1), std::min(right, ScreenColumns), std::min(bottom, ScreenRows)};
  }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr Rect FullScreen{1, 1, ScreenColumns, ScreenRows};

}  // namespace zv::toolkit
