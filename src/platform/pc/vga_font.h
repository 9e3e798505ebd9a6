// The adapter's own 8 x 16 character set, the one in plane 2 at power-on and
// after every mode set: code page 437, as a real VGA's ROM holds it. The
// build makes it from a console font of the build machine (the font tool,
// cmake/vga_font.cmake), so the sources hold no font.
#pragma once

#include <array>
#include <cstdint>

namespace zv::pc {

// 256 glyphs x 16 rows, one byte a row, bit 7 the leftmost pixel.
const std::array<uint8_t, 4096>& BuiltInFont();

}  // namespace zv::pc
