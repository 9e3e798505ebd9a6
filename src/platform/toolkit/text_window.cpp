/*
 * Carries out console output inside a window of the screen. Write takes the position from the
 * cursor once, follows it in local variables while it places cells, and moves the cursor when the
 * text is done. The window and attribute in state_ are shared by writing, clearing and scrolling;
 * the position is not kept there but asked of the cursor.
 */
#include "platform/toolkit/text_window.h"

namespace zv::toolkit {

bool TextWindow::Window(int x1, int y1, int x2, int y2) {
  const Rect r{x1, y1, x2, y2};
  if (!r.OnScreen()) return false;
  state_.window = r;
  cursor_.GotoXYAbs(r.left, r.top);
  return true;
}

void TextWindow::ClrScr() {
  screen_.Fill(state_.window, ' ', state_.attribute);
  cursor_.GotoXYAbs(state_.window.left, state_.window.top);
}

void TextWindow::ClrEol() {
  const int column = cursor_.Column();
  const int row = cursor_.Row();
  screen_.Fill(Rect{column, row, state_.window.right, row}, ' ', state_.attribute);
}

void TextWindow::GotoXY(int x, int y) {
  // Window coordinates start at 1, so x = 3 in a window whose left edge is 10 means column 12.
  const int column = state_.window.left + x - 1;
  const int row = state_.window.top + y - 1;
  if (!state_.window.Contains(column, row)) return;
  cursor_.GotoXYAbs(column, row);
}

int TextWindow::WhereX() { return cursor_.Column() - state_.window.left + 1; }
int TextWindow::WhereY() { return cursor_.Row() - state_.window.top + 1; }

void TextWindow::TextColor(uint8_t colour) {
  // Bits 4 to 6 stay as the background; the blink bit comes from `colour`, so a plain colour
  // switches blinking off. 1Fh with colour 0Eh becomes 1Eh.
  state_.attribute = static_cast<uint8_t>((state_.attribute & 0x70) | (colour & 0x8F));
}

void TextWindow::TextBackground(uint8_t colour) {
  state_.attribute = static_cast<uint8_t>((state_.attribute & 0x8F) | ((colour & 0x07) << 4));
}

void TextWindow::LineFeed(int& row) {
  if (row < state_.window.bottom) {
    ++row;
  } else {
    // The row number stays at the bottom because the contents move up instead.
    screen_.ScrollUp(state_.window, 1, state_.attribute);
  }
}

void TextWindow::Write(std::string_view text) {
  const Rect& w = state_.window;
  int column = cursor_.Column();
  int row = cursor_.Row();
  // A cursor left outside the window (by an absolute move) writes from the
  // window's nearest edge, as if the window had been entered there.
  column = std::clamp(column, w.left, w.right);
  row = std::clamp(row, w.top, w.bottom);
  for (const char c : text) {
    switch (static_cast<uint8_t>(c)) {
      case 0x07:
        speaker_.Beep();
        break;
      case 0x08:
        if (column > w.left) --column;
        break;
      case 0x0D:
        column = w.left;
        break;
      case 0x0A:
        LineFeed(row);
        break;
      default:
        screen_.WriteCell(row, column, Cell{static_cast<uint8_t>(c), state_.attribute});
        // Wrapping happens as soon as the last column is filled, so a character in the bottom
        // right cell scrolls the window at once.
        if (column < w.right) {
          ++column;
        } else {
          column = w.left;
          LineFeed(row);
        }
        break;
    }
  }
  cursor_.GotoXYAbs(column, row);
}

void TextWindow::WriteLn(std::string_view text) {
  Write(text);
  // Both bytes are needed: 0Ah alone keeps the column.
  Write("\r\n");
}

void TextWindow::TextMode(uint8_t mode) {
  Registers r;
  r.set_ah(0x00);
  r.set_al(mode);
  pc_.Interrupt(0x10, r);
  state_ = TextWindowState{};
}

uint8_t TextWindow::VideoMode() {
  Registers r;
  r.set_ah(0x0F);
  pc_.Interrupt(0x10, r);
  return r.al();
}

}  // namespace zv::toolkit
