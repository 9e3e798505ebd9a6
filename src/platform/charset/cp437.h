// The character set of the IBM PC's own adapters, the one a VGA's font
// holds from power-on: the accented Latin letters and currency signs of
// 80h-AFh and the Greek letters and mathematical signs of E0h-FFh.
#pragma once

#include "platform/charset/pc_glyphs.h"

namespace zv::charset {

// The character each byte draws.
extern const GlyphTable Cp437Glyphs;

}  // namespace zv::charset
