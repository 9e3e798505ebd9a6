/*
 * Turns the codes curses' keypad mode delivers into BIOS key codes, by a range test for F1 to F10
 * and a switch for the rest.
 */
#include "platform/frontend/terminal_keys.h"

#define _XOPEN_SOURCE_EXTENDED 1
#include <ncursesw/curses.h>

#include "platform/frontend/bios_keys.h"

namespace zv::frontend {

std::optional<uint16_t> KeyForCursesKey(int curses_key) {
  // KEY_F(n) is KEY_F(0) + n, so the subtraction leaves the key's number: KEY_F(3) gives 3. F11
  // and F12 end in the default.
  if (curses_key >= KEY_F(1) && curses_key <= KEY_F(10)) return FunctionKey(curses_key - KEY_F(0));
  switch (curses_key) {
    case KEY_UP: return KeyUp;
    case KEY_DOWN: return KeyDown;
    case KEY_LEFT: return KeyLeft;
    case KEY_RIGHT: return KeyRight;
    case KEY_HOME:
    case KEY_A1: return KeyHome;
    case KEY_END:
    case KEY_C1: return KeyEnd;
    case KEY_PPAGE:
    case KEY_A3: return KeyPgUp;
    case KEY_NPAGE:
    case KEY_C3: return KeyPgDn;
    case KEY_IC: return KeyIns;
    case KEY_DC: return KeyDel;
    case KEY_ENTER: return KeyEnter;
    case KEY_BACKSPACE: return KeyBackspace;
    case KEY_BTAB: return KeyShiftTab;
    default: return std::nullopt;
  }
}

bool IsResetKey(int curses_key) { return curses_key == KEY_F(12); }

}  // namespace zv::frontend
