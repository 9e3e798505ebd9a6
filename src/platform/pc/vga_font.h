// The adapter's own 8 x 16 character set, the one in plane 2 at power-on and
// after every mode set. It is drawn here in code: block letters for the
// printable ASCII range, the box-drawing and shading characters of the
// line-graphics range (lower case drawn as upper case), and for everything
// else a frame holding the code's bits, so that those still differ.
#pragma once

#include <array>
#include <cstdint>

namespace zv::pc {

// 256 glyphs x 16 rows, one byte a row, bit 7 the leftmost pixel.
std::array<uint8_t, 4096> BuiltInFont();

}  // namespace zv::pc
