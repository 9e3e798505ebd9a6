/*
 * Hands out the glyph table by reference, so no call copies it.
 */
#include "platform/pc/vga_font.h"

#include "platform/pc/vga_font_glyphs.h"

namespace zv::pc {

const std::array<uint8_t, 4096>& BuiltInFont() { return VgaFontGlyphs; }

}  // namespace zv::pc
