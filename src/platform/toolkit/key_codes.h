// BIOS key codes as int 16h AH=00h returns them: scan code in the high
// byte, character in the low byte (00h for keys without a character), and
// the codes that the event wait gives to mouse buttons.
#pragma once

#include <cstdint>

namespace zv::toolkit {

inline constexpr uint16_t KeyEnter = 0x1C0D;
inline constexpr uint16_t KeyEsc = 0x011B;
inline constexpr uint16_t KeyTab = 0x0F09;
inline constexpr uint16_t KeyBackspace = 0x0E08;
inline constexpr uint16_t KeySpace = 0x3920;
inline constexpr uint16_t KeyUp = 0x4800;
inline constexpr uint16_t KeyDown = 0x5000;
inline constexpr uint16_t KeyLeft = 0x4B00;
inline constexpr uint16_t KeyRight = 0x4D00;
inline constexpr uint16_t KeyHome = 0x4700;
inline constexpr uint16_t KeyEnd = 0x4F00;
inline constexpr uint16_t KeyPgUp = 0x4900;
inline constexpr uint16_t KeyPgDn = 0x5100;
inline constexpr uint16_t KeyCtrlPgUp = 0x8400;
inline constexpr uint16_t KeyCtrlPgDn = 0x7600;
inline constexpr uint16_t KeyIns = 0x5200;
inline constexpr uint16_t KeyDel = 0x5300;
inline constexpr uint16_t KeyF1 = 0x3B00;
inline constexpr uint16_t KeyAltX = 0x2D00;

// Mouse buttons as the event wait reports them, in place of a key.
inline constexpr uint16_t MouseLeft = 0xEF00;
inline constexpr uint16_t MouseRight = 0xEE00;
inline constexpr uint16_t MouseBoth = 0xED00;

constexpr bool IsMouseCode(uint16_t code) { return code == MouseLeft || code == MouseRight || code == MouseBoth; }

// The grey cursor block of an enhanced keyboard reports E0h as its
// character; it means the same as the keypad key without a character.
constexpr uint16_t NormalizeKey(uint16_t code) {
  return (code & 0xFF) == 0xE0 && (code >> 8) != 0 ? static_cast<uint16_t>(code & 0xFF00) : code;
}

// The menu's form of a key: its character code, or 80h plus the scan code
// for a key without one (Alt-X is 80h + 2Dh = 173).
constexpr uint16_t MenuKeyCode(uint16_t code) {
  code = NormalizeKey(code);
  const uint8_t character = static_cast<uint8_t>(code & 0xFF);
  return character != 0 ? character : static_cast<uint16_t>(0x80 + (code >> 8));
}

inline constexpr uint16_t MenuKeyEnter = 13;
inline constexpr uint16_t MenuKeyEsc = 27;
inline constexpr uint16_t MenuKeyAltX = MenuKeyCode(KeyAltX);

}  // namespace zv::toolkit
