// The character set of the IBM PC's own adapters, the one a VGA's font
// holds from power-on: the accented Latin letters and currency signs of
// 80h-AFh and the Greek letters and mathematical signs of E0h-FFh.
#pragma once

#include <cstdint>

namespace zv::charset {

char32_t Cp437ToUnicode(uint8_t byte);

}  // namespace zv::charset
