// ncurses' function-key codes (KEY_UP, KEY_F(1), ...) as BIOS key codes.
// Characters go through KeyForCharacter; Alt-letters, which a terminal sends
// as Esc followed by the letter, are put together by the terminal console.
#pragma once

#include <cstdint>
#include <optional>

namespace zv::frontend {

// Nothing for the keys a PC keyboard of the time had no code for.
std::optional<uint16_t> KeyForCursesKey(int curses_key);

// F12 is the virtual PC's reset button, never a key for the program: the
// keyboards of the PC and XT had no F12, and the BIOS's plain key reads
// (int 16h AH=00h, 01h) pass over it, so no DOS program of the time needs
// it; every terminal sends it, unlike Ctrl-Alt-Del, which the desktop takes.
bool IsResetKey(int curses_key);

}  // namespace zv::frontend
