// The screen's character set. Video memory holds code page 866 bytes; the
// terminal and the screen dumps show them as Unicode, with the IBM graphics
// for the control bytes, the way the screen font draws them.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/charset/pc_glyphs.h"

namespace zv::charset {

// The character each byte draws.
extern const GlyphTable Cp866Glyphs;

// The byte whose glyph is `c`, for the letters and signs above 7Fh that a
// user may type or script (Cyrillic, box drawing). ASCII is its own byte and
// is not looked up here.
std::optional<uint8_t> UnicodeToCp866(char32_t c);

}  // namespace zv::charset
