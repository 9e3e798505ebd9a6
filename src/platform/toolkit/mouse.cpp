/*
 * Reads the mouse through int 33h and marks its cell on the text screen by changing that cell's
 * attribute. Detect comes first, because Poll returns the last state until a mouse is present.
 * visible_ says that the pointer is wanted and used_ that the mouse has moved or clicked; a cell
 * is changed only when both hold.
 */
#include "platform/toolkit/mouse.h"

#include <algorithm>

namespace zv::toolkit {

namespace {
// Swaps the three foreground and the three background colour bits; the
// intensity and blink bits stay as they are.
constexpr uint8_t InvertedColours(uint8_t attribute) { return static_cast<uint8_t>(attribute ^ 0x77); }
}  // namespace

bool Mouse::Detect() {
  Registers r;
  r.ax = 0x0000;
  pc_.Interrupt(0x33, r);
  present_ = r.ax == 0xFFFF;
  if (present_) at_detect_ = Poll();
  // Poll may have set this by comparing with the old at_detect_, so it is cleared after the first
  // reading.
  used_ = false;
  return present_;
}

MouseState Mouse::Poll() {
  if (!present_) return last_;
  Registers r;
  r.ax = 0x0003;
  pc_.Interrupt(0x33, r);
  // The driver counts in pixels of a virtual 640 x 200 screen: 8 a cell.
  last_.column = std::clamp(r.cx / 8 + 1, 1, ScreenColumns);
  // Pixel 96 gives 96 / 8 + 1 = row 13; the clamp keeps the cell on the page.
  last_.row = std::clamp(r.dx / 8 + 1, 1, ScreenRows);
  last_.buttons = static_cast<uint8_t>(r.bx & 0x07);
  if (!used_ && (last_.buttons != 0 || last_.column != at_detect_.column || last_.row != at_detect_.row)) {
    used_ = true;
    if (visible_) DrawPointer(last_.column, last_.row);
  }
  return last_;
}

void Mouse::ShowPointer() {
  if (!present_ || visible_) return;
  visible_ = true;
  DrawPointer(last_.column, last_.row);
}

void Mouse::HidePointer() {
  if (!visible_) return;
  ErasePointer();
  visible_ = false;
}

void Mouse::TrackPointer(const MouseState& state) {
  if (!visible_) return;
  if (state.column == drawn_column_ && state.row == drawn_row_) return;
  ErasePointer();
  DrawPointer(state.column, state.row);
}

void Mouse::DrawPointer(int column, int row) {
  if (!used_) return;
  const Cell cell = screen_.ReadCell(row, column);
  drawn_column_ = column;
  drawn_row_ = row;
  original_attribute_ = cell.attribute;
  drawn_attribute_ = InvertedColours(cell.attribute);
  screen_.ChangeAttribute(1, row, column, drawn_attribute_);
}

void Mouse::ErasePointer() {
  if (drawn_column_ == 0) return;
  if (screen_.ReadCell(drawn_row_, drawn_column_).attribute == drawn_attribute_) {
    screen_.ChangeAttribute(1, drawn_row_, drawn_column_, original_attribute_);
  }
  // Column 0 marks that nothing is drawn, so a second erase does nothing and the next TrackPointer
  // draws anew.
  drawn_column_ = 0;
  drawn_row_ = 0;
}

}  // namespace zv::toolkit
