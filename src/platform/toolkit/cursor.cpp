/*
 * Moves, shapes and reads the text cursor through BIOS calls, turning the BIOS's 0-based cells
 * into the 1-based ones callers use and back.
 */
#include "platform/toolkit/cursor.h"

#include "platform/toolkit/rect.h"

namespace zv::toolkit {

Registers Cursor::Read() {
  Registers r;
  r.set_ah(0x03);
  r.set_bh(0);
  pc_.Interrupt(0x10, r);
  return r;
}

void Cursor::Hide() { SetShape(CursorHidden); }

void Cursor::ShowNormal() {
  Registers r;
  r.set_ah(0x0F);
  pc_.Interrupt(0x10, r);
  // AL holds the current video mode; mode 7 has taller character cells, so its underline sits on
  // lower scan lines.
  SetShape(r.al() == 0x07 ? CursorNormalMono : CursorNormalColour);
}

void Cursor::SetShape(uint16_t shape) {
  Registers r;
  r.set_ah(0x01);
  r.cx = shape;
  pc_.Interrupt(0x10, r);
}

uint16_t Cursor::Shape() { return Read().cx; }

void Cursor::GotoXYAbs(int column, int row) {
  // A position off the screen is ignored and the cursor stays put.
  if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return;
  Registers r;
  r.set_ah(0x02);
  r.set_bh(0);
  r.set_dh(static_cast<uint8_t>(row - 1));
  r.set_dl(static_cast<uint8_t>(column - 1));
  pc_.Interrupt(0x10, r);
}

int Cursor::Column() { return Read().dl() + 1; }
int Cursor::Row() { return Read().dh() + 1; }

CursorState Cursor::Save() {
  const Registers r = Read();
  return CursorState{r.dx, r.cx};
}

void Cursor::Restore(const CursorState& state) {
  // 0x0409 goes to column 10, row 5.
  GotoXYAbs(Registers::Low(state.position) + 1, Registers::High(state.position) + 1);
  SetShape(state.shape);
}

}  // namespace zv::toolkit
