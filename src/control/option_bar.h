// The option bar of the MBR review: four items in one row inside the
// warning window, chosen with the arrows, a selection letter, Enter or the
// mouse. Leaving the bar is not one of the choices: the review must end
// through one of its items, so Esc is ignored there.
#pragma once

#include <cstdint>

#include "platform/toolkit/menu_types.h"
#include "control/control_part.h"

namespace zv::control {

// What ChooseReviewOption returns, in the bar's order.
enum class ReviewOption : uint32_t {
  Analyzer = 1,
  Continue = 2,
  Restore = 3,
  Scaner = 4,
};

// The bar's frame is drawn with FFh, which shows as a blank, but it is
// drawn all the same and takes a row above and below the items. Its top
// left corner is one row above the items' row 20, so that the blank frame
// lies inside the warning window's interior (rows 5-21) instead of over the
// window's bottom frame line on row 22. The items themselves start one
// column right of the corner, at their positions inside the frame.
inline constexpr int OptionBarColumn = 15;
inline constexpr int OptionBarItemRow = 20;
inline constexpr int OptionBarFrameRow = OptionBarItemRow - 1;
inline constexpr int OptionBarHelpRow = 24;

inline constexpr toolkit::FrameChars OptionBarFrame{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Red bar, white letters, the highlighted item black on grey, the help line
// white on blue.
inline constexpr toolkit::MenuColours OptionBarColours{0x4F, 0x4F, 0x4F, 0x70, 0x4F, 0x1F, 0x47, 0x78};

// Builds the bar, lets the user move in it until an item is chosen, and
// takes it away again; the help row comes back as it was. Each call starts
// on the first item.
ReviewOption ChooseReviewOption(ControlPart& program);

}  // namespace zv::control
