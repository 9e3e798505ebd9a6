// A pane captured with its colours (capture-pane -e), read back into cells:
// the character a user sees in each and the colours it is drawn in, so that
// a test can ask "what is at this row and column" instead of matching
// escape sequences, which tmux is free to group as it likes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv::terminal_test {

// Terminal colour numbers: 0-7 the ANSI colours (black, red, green, yellow,
// blue, magenta, cyan, white), 8-15 their bright forms, up to 255 the
// 256-colour palette; DefaultColour the terminal's own.
inline constexpr int DefaultColour = -1;
inline constexpr int OtherColour = -2;  // a direct RGB colour

struct PaneCell {
  std::string glyph;  // one character, UTF-8
  int foreground = DefaultColour;
  int background = DefaultColour;
  friend bool operator==(const PaneCell&, const PaneCell&) = default;
};

using PaneRow = std::vector<PaneCell>;

// One row a line. Reverse video is resolved into the colours, since that
// is what the user sees.
std::vector<PaneRow> ParsePaneCells(std::string_view captured);

// The glyphs of `row` from `column` (0-based), at most `count` of them.
std::string RowText(const PaneRow& row, size_t column = 0, size_t count = std::string::npos);

}  // namespace zv::terminal_test
