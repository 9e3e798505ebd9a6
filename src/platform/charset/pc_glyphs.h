// What the code pages of the IBM PC's adapters all draw alike: the IBM
// graphics at 01h-1Fh and 7Fh (the adapter draws every byte, so these are
// pictures, not control characters), ASCII between them, and the shades,
// lines and blocks of B0h-DFh. A code page differs only in the letters and
// signs it puts at 80h-AFh and E0h-FFh.
#pragma once

#include <array>
#include <cstdint>

namespace zv::charset {

// A code page's own characters.
struct OwnCharacters {
  std::array<char32_t, 0x30> from_80h;  // 80h-AFh
  std::array<char32_t, 0x20> from_e0h;  // E0h-FFh
};

char32_t PcGlyph(const OwnCharacters& own, uint8_t byte);

}  // namespace zv::charset
