// The text page as the host shows it: each cell's character through code
// page 866, each attribute as two hexadecimal digits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/console.h"

namespace zv::frontend {

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;

// The character (byte 0) or attribute (byte 1) of a cell, 0-based; a view
// shorter than a full page reads as blanks in 07h past its end.
uint8_t ScreenCell(const pc::ScreenView& screen, int row, int column, int byte);

// Columns [first, last) of a row in UTF-8, blanks and all.
std::string ScreenCellsText(const pc::ScreenView& screen, int row, int first, int last);

// The same, blanks at both ends cut.
std::string ScreenRowText(const pc::ScreenView& screen, int row, int first = 0, int last = 80);

// Whether a row (0-based) holds `words`, code page 866 bytes; a view
// shorter than a full page holds nothing.
bool ScreenRowHas(const pc::ScreenView& screen, int row, std::string_view words);

// 25 lines of 80 characters in UTF-8, each ending in '\n'.
std::string ScreenText(const pc::ScreenView& screen);

// 25 lines of 80 two-digit upper-case attributes, no separators, each
// ending in '\n'.
std::string ScreenAttributes(const pc::ScreenView& screen);

// What DOS leaves on the screen when the program has ended, for the host's
// standard output: the rows that are not blank, trailing blanks cut.
std::vector<std::string> NonBlankRows(const pc::ScreenView& screen);

}  // namespace zv::frontend
