// ncurses' function-key codes (KEY_UP, KEY_F(1), ...) as BIOS key codes.
// Characters go through KeyForCharacter; Alt-letters, which a terminal sends
// as Esc followed by the letter, are put together by the terminal console.
#pragma once

#include <cstdint>
#include <optional>

namespace zv::frontend {

// Nothing for the keys a PC keyboard of the time had no code for.
std::optional<uint16_t> KeyForCursesKey(int curses_key);

}  // namespace zv::frontend
