// The text page as the host shows it: each cell's character through code
// page 866, each attribute as two hexadecimal digits.
#pragma once

#include <string>
#include <vector>

#include "platform/pc/console.h"

namespace zv::frontend {

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;

// 25 lines of 80 characters in UTF-8, each ending in '\n'.
std::string ScreenText(const pc::ScreenView& screen);

// 25 lines of 80 two-digit upper-case attributes, no separators, each
// ending in '\n'.
std::string ScreenAttributes(const pc::ScreenView& screen);

// What DOS leaves on the screen when the program has ended, for the host's
// standard output: the rows that are not blank, trailing blanks cut.
std::vector<std::string> NonBlankRows(const pc::ScreenView& screen);

}  // namespace zv::frontend
