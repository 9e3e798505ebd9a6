// BIOS key codes as int 16h returns them: the keyboard's scan code in the
// high byte, the character in the low byte (0 for keys without one). Both
// the key script and the terminal produce these, so the program cannot tell
// a scripted key from a typed one.
#pragma once

#include <cstdint>
#include <optional>

namespace zv::frontend {

inline constexpr uint16_t KeyEsc = 0x011B;
inline constexpr uint16_t KeyBackspace = 0x0E08;
inline constexpr uint16_t KeyTab = 0x0F09;
inline constexpr uint16_t KeyShiftTab = 0x0F00;
inline constexpr uint16_t KeyEnter = 0x1C0D;
inline constexpr uint16_t KeySpace = 0x3920;
inline constexpr uint16_t KeyF1 = 0x3B00;  // F1-F10 follow one scan code apart
inline constexpr uint16_t KeyHome = 0x4700;
inline constexpr uint16_t KeyUp = 0x4800;
inline constexpr uint16_t KeyPgUp = 0x4900;
inline constexpr uint16_t KeyLeft = 0x4B00;
inline constexpr uint16_t KeyRight = 0x4D00;
inline constexpr uint16_t KeyEnd = 0x4F00;
inline constexpr uint16_t KeyDown = 0x5000;
inline constexpr uint16_t KeyPgDn = 0x5100;
inline constexpr uint16_t KeyIns = 0x5200;
inline constexpr uint16_t KeyDel = 0x5300;

// F1-F10 (n = 1..10).
constexpr uint16_t FunctionKey(int n) { return static_cast<uint16_t>(KeyF1 + ((n - 1) << 8)); }

// The key a US keyboard sends for `c`: printable ASCII with its real scan
// code (y 1579h, I 1749h), Enter, Tab, Esc, Backspace, Ctrl-letters (1-1Ah),
// and the code page 866 letters above 7Fh with scan code 0, as a Cyrillic
// keyboard driver delivers them. Nothing for characters no key makes.
std::optional<uint16_t> KeyForCharacter(char32_t c);

// Alt with a letter: the letter's scan code and character 0 (Alt-X 2D00h).
// Nothing when `letter` is not A-Z or a-z.
std::optional<uint16_t> AltKeyForLetter(char32_t letter);

}  // namespace zv::frontend
