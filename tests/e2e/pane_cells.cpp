/*
 * Turns text captured from a terminal, escape sequences included, into rows of cells with a glyph
 * and two colours each. Each line is walked byte by byte: escape sequences change a pen or are
 * dropped, and every other character becomes a cell in the pen's current colours. One pen is
 * passed through all the rows, so they have to be parsed in order.
 */
#include "e2e/pane_cells.h"

#include <algorithm>
#include <utility>

namespace zv::terminal_test {
namespace {

constexpr char Esc = '\x1b';

struct Pen {
  int foreground = DefaultColour;
  int background = DefaultColour;
  bool reverse = false;
};

// An empty parameter counts as 0, so "" gives {0} and "1;;31" gives {1, 0, 31}. That makes a bare
// Esc[m a reset in ApplySgr.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> values;
  int value = 0;
  bool any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {
      values.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  values.push_back(any ? value : 0);
  return values;
}

// 38 and 48 take either ;5;N (a palette index) or ;2;R;G;B after them.
int ExtendedColour(const std::vector<int>& p, size_t& i) {
  // `i` is left on the last parameter used, and the caller's loop steps past it: for {38, 5, 208}
  // it moves from 0 to 2 and 208 is returned. Otherwise 208 would be read as a code of its own.
  if (i + 2 < p.size() && p[i + 1] == 5) {
    i += 2;
    return p[i];
  }
  if (i + 4 < p.size() && p[i + 1] == 2) {
    i += 4;
    return OtherColour;
  }
  return DefaultColour;
}

// Colours become palette indexes: 31 gives 1, and the bright 94 gives 94 - 90 + 8 = 12. Codes not
// listed, such as bold, leave the pen alone.
void ApplySgr(std::string_view text, Pen& pen) {
  const std::vector<int> p = Parameters(text);
  for (size_t i = 0; i < p.size(); ++i) {
    const int n = p[i];
    if (n == 0) {
      pen = Pen{};
    } else if (n == 7) {
      pen.reverse = true;
    } else if (n == 27) {
      pen.reverse = false;
    } else if (n >= 30 && n <= 37) {
      pen.foreground = n - 30;
    } else if (n >= 90 && n <= 97) {
      pen.foreground = n - 90 + 8;
    } else if (n == 39) {
      pen.foreground = DefaultColour;
    } else if (n >= 40 && n <= 47) {
      pen.background = n - 40;
    } else if (n >= 100 && n <= 107) {
      pen.background = n - 100 + 8;
    } else if (n == 49) {
      pen.background = DefaultColour;
    } else if (n == 38) {
      pen.foreground = ExtendedColour(p, i);
    } else if (n == 48) {
      pen.background = ExtendedColour(p, i);
    }
  }
}

// A stray continuation byte counts as one, so the parser still moves forward.
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Skips an escape sequence starting at `at` (the Esc), applying it when it
// is an SGR; returns the index after it.
size_t Escape(std::string_view line, size_t at, Pen& pen) {
  if (at + 1 >= line.size()) return line.size();
  if (line[at + 1] == '[') {
    size_t end = at + 2;
    while (end < line.size() && (line[end] < 0x40 || line[end] > 0x7E)) ++end;
    if (end < line.size() && line[end] == 'm') ApplySgr(line.substr(at + 2, end - at - 2), pen);
    return std::min(end + 1, line.size());
  }
  if (line[at + 1] == ']') {  // an OSC (a hyperlink), ended by BEL or Esc backslash
    for (size_t end = at + 2; end < line.size(); ++end) {
      if (line[end] == '\a') return end + 1;
      if (line[end] == Esc && end + 1 < line.size() && line[end + 1] == '\\') return end + 2;
    }
    return line.size();
  }
  return at + 2;
}

PaneRow ParseRow(std::string_view line, Pen& pen) {
  PaneRow row;
  size_t at = 0;
  while (at < line.size()) {
    if (line[at] == Esc) {
      at = Escape(line, at, pen);
      continue;
    }
    // A character cut off by the end of the line keeps the bytes it has.
    const size_t length = std::min(Utf8Length(static_cast<unsigned char>(line[at])), line.size() - at);
    PaneCell cell{std::string(line.substr(at, length)), pen.foreground, pen.background};
    // The swap is made on the cell, not the pen, so code 27 can bring back the normal order.
    if (pen.reverse) std::swap(cell.foreground, cell.background);
    row.push_back(std::move(cell));
    at += length;
  }
  return row;
}

}  // namespace

std::vector<PaneRow> ParsePaneCells(std::string_view captured) {
  std::vector<PaneRow> rows;
  // tmux carries the pen over line ends; so does the reading.
  Pen pen;
  // A final newline adds no row, while an empty line between others gives an empty one: "a\n\nb\n"
  // makes three rows.
  while (!captured.empty()) {
    const size_t end = captured.find('\n');
    rows.push_back(ParseRow(captured.substr(0, end), pen));
    if (end == std::string_view::npos) break;
    captured.remove_prefix(end + 1);
  }
  return rows;
}

// Columns count cells, not bytes. A start past the row's end gives an empty string, and comparing
// i - column avoids an overflow when `count` is huge.
std::string RowText(const PaneRow& row, size_t column, size_t count) {
  std::string text;
  for (size_t i = column; i < row.size() && i - column < count; ++i) text += row[i].glyph;
  return text;
}

}  // namespace zv::terminal_test
