/*
 * Reads and writes cells of the text page through Platform's memory calls, turning 1-based rows
 * and columns into far addresses with CellAddress. That helper checks nothing, so the methods test
 * the position or clip the rectangle before they use it. Text and fills are laid out as character
 * and attribute pairs and sent a row at a time, while FastText and ChangeAttribute write single
 * bytes to leave the other half of each cell alone. Restore relies on the clipped area and row
 * order that Save recorded.
 */
#include "platform/toolkit/screen.h"

#include <algorithm>
#include <array>
#include <span>

namespace zv::toolkit {

namespace {

bool OnPage(int row, int column) { return row >= 1 && row <= ScreenRows && column >= 1 && column <= ScreenColumns; }

}  // namespace

FarAddress Screen::CellAddress(int row, int column) {
  // Two bytes per cell: row 2, column 3 gives (80 + 2) * 2 = 164, and the last cell, row 25,
  // column 80, gives 3998, well inside 16 bits.
  return {VideoSegment, static_cast<uint16_t>(((row - 1) * ScreenColumns + (column - 1)) * 2)};
}

// The part of the text that lands on the page goes to video memory as one
// block: progress lines are written once per file of a check.
void Screen::FastWrite(std::string_view text, int row, int column, uint8_t attribute) {
  if (row < 1 || row > ScreenRows) return;
  // Five characters at column 78 give first 78 and last 80, so three are drawn; at column -1 they
  // give first 1 and last 3, and the first two characters are skipped.
  const int64_t first = std::max<int64_t>(column, 1);
  // The sum is made in 64 bits so that a large column plus the text length cannot overflow an int.
  const int64_t last = std::min<int64_t>(int64_t{column} + static_cast<int64_t>(text.size()) - 1, ScreenColumns);
  // Also catches an empty text, whose last column lies before its first.
  if (first > last) return;
  std::array<uint8_t, ScreenColumns * 2> cells;
  const size_t skipped = static_cast<size_t>(first - column);
  const size_t count = static_cast<size_t>(last - first + 1);
  for (size_t i = 0; i < count; ++i) {
    cells[2 * i] = static_cast<uint8_t>(text[skipped + i]);
    cells[2 * i + 1] = attribute;
  }
  pc_.WriteBlock(CellAddress(row, static_cast<int>(first)), std::span<const uint8_t>(cells.data(), 2 * count));
}

void Screen::FastText(std::string_view text, int row, int column) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = column + static_cast<int>(i);
    if (OnPage(row, c)) pc_.WriteByte(CellAddress(row, c), static_cast<uint8_t>(text[i]));
  }
}

void Screen::ChangeAttribute(int count, int row, int column, uint8_t attribute) {
  for (int i = 0; i < count; ++i) {
    const int c = column + i;
    if (!OnPage(row, c)) continue;
    FarAddress at = CellAddress(row, c);
    // The attribute is the byte right after the character, so the address moves on by one.
    at.offset = static_cast<uint16_t>(at.offset + 1);
    pc_.WriteByte(at, attribute);
  }
}

Cell Screen::ReadCell(int row, int column) const {
  if (!OnPage(row, column)) return Cell{};
  FarAddress at = CellAddress(row, column);
  const uint8_t character = pc_.ReadByte(at);
  at.offset = static_cast<uint16_t>(at.offset + 1);
  return Cell{character, pc_.ReadByte(at)};
}

void Screen::WriteCell(int row, int column, Cell cell) {
  if (!OnPage(row, column)) return;
  const uint8_t bytes[2] = {cell.character, cell.attribute};
  pc_.WriteBlock(CellAddress(row, column), bytes);
}

std::string Screen::ReadText(int row, int column, int count) const {
  std::string text;
  // ReadCell answers a blank for a position off the page, so the result has `count` characters
  // even when the range runs over an edge.
  for (int i = 0; i < count; ++i) text.push_back(static_cast<char>(ReadCell(row, column + i).character));
  return text;
}

void Screen::Fill(const Rect& area, uint8_t character, uint8_t attribute) {
  const Rect r = area.ClippedToScreen();
  if (r.Empty()) return;
  std::vector<uint8_t> line(static_cast<size_t>(r.Width()) * 2);
  for (size_t i = 0; i < line.size(); i += 2) {
    line[i] = character;
    line[i + 1] = attribute;
  }
  for (int row = r.top; row <= r.bottom; ++row) pc_.WriteBlock(CellAddress(row, r.left), line);
}

void Screen::FillAttribute(const Rect& area, uint8_t attribute) {
  const Rect r = area.ClippedToScreen();
  for (int row = r.top; row <= r.bottom; ++row) ChangeAttribute(r.Width(), row, r.left, attribute);
}

void Screen::ScrollUp(const Rect& area, int lines, uint8_t attribute) {
  const Rect r = area.ClippedToScreen();
  if (r.Empty() || lines <= 0) return;
  if (lines >= r.Height()) {
    Fill(r, ' ', attribute);
    return;
  }
  std::vector<uint8_t> line(static_cast<size_t>(r.Width()) * 2);
  for (int row = r.top; row + lines <= r.bottom; ++row) {
    pc_.ReadBlock(CellAddress(row + lines, r.left), line);
    pc_.WriteBlock(CellAddress(row, r.left), line);
  }
  Fill(Rect{r.left, r.bottom - lines + 1, r.right, r.bottom}, ' ', attribute);
}

SavedArea Screen::Save(const Rect& area) const {
  SavedArea saved{area.ClippedToScreen(), {}};
  if (saved.area.Empty()) return saved;
  const size_t row_bytes = static_cast<size_t>(saved.area.Width()) * 2;
  saved.bytes.resize(row_bytes * static_cast<size_t>(saved.area.Height()));
  for (int row = saved.area.top; row <= saved.area.bottom; ++row) {
    std::span<uint8_t> into(saved.bytes.data() + row_bytes * static_cast<size_t>(row - saved.area.top), row_bytes);
    pc_.ReadBlock(CellAddress(row, saved.area.left), into);
  }
  return saved;
}

void Screen::Restore(const SavedArea& saved) {
  if (saved.area.Empty()) return;
  const size_t row_bytes = static_cast<size_t>(saved.area.Width()) * 2;
  for (int row = saved.area.top; row <= saved.area.bottom; ++row) {
    // The row length is worked out from the area just as Save does it, so area and bytes must stay
    // the pair that Save produced.
    std::span<const uint8_t> from(saved.bytes.data() + row_bytes * static_cast<size_t>(row - saved.area.top),
                                  row_bytes);
    pc_.WriteBlock(CellAddress(row, saved.area.left), from);
  }
}

}  // namespace zv::toolkit
