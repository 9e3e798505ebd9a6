/*
 * Builds each key code from a character in Unicode: KeyForCharacter tries printable ASCII, then
 * the named control keys, then Ctrl-letters, then code page 866. AltKeyForLetter takes its scan
 * code from the same table.
 */
#include "platform/frontend/bios_keys.h"

#include <array>

#include "platform/charset/cp866.h"

namespace zv::frontend {
namespace {

// Scan codes of the US keyboard for 20h-7Eh, shifted and unshifted
// characters sharing their key's code.
constexpr std::array<uint8_t, 0x5F> AsciiScanCodes = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0-7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A-G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H-O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P-W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a-g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h-o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p-w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

// Only for A-Z: the index is not checked, so callers narrow the range first.
uint8_t LetterScanCode(char32_t upper) { return AsciiScanCodes[upper - 0x20]; }

uint16_t Key(uint8_t scan, uint8_t character) { return static_cast<uint16_t>((scan << 8) | character); }

}  // namespace

std::optional<uint16_t> KeyForCharacter(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return Key(AsciiScanCodes[c - 0x20], static_cast<uint8_t>(c));
  // Must come before the Ctrl-letter range, which also covers 08h, 09h, 0Ah and 0Dh: a tab has to
  // give 0F09h, not the 1709h of Ctrl-I.
  switch (c) {
    case U'\r':
    case U'\n':
      return KeyEnter;
    case U'\t':
      return KeyTab;
    case 0x1B:
      return KeyEsc;
    case 0x08:
    case 0x7F:
      return KeyBackspace;
    default:
      break;
  }
  // Ctrl-C is 03h: it maps to 'C', scan code 2Eh, and gives 2E03h.
  if (c >= 0x01 && c <= 0x1A) return Key(LetterScanCode(U'A' + c - 1), static_cast<uint8_t>(c));
  if (c >= 0x80) {
    if (auto byte = charset::UnicodeToCp866(c)) return Key(0, *byte);
  }
  return std::nullopt;
}

std::optional<uint16_t> AltKeyForLetter(char32_t letter) {
  // Folds to upper case so that one range check and one lookup serve both.
  if (letter >= U'a' && letter <= U'z') letter -= U'a' - U'A';
  if (letter < U'A' || letter > U'Z') return std::nullopt;
  return Key(LetterScanCode(letter), 0);
}

}  // namespace zv::frontend
