#include "platform/pc/vga_font.h"

#include <algorithm>
#include <string_view>

namespace zv::pc {
namespace {

using Glyph = std::array<uint8_t, 16>;

// 5 x 7 letter shapes, rows separated by '|', '#' a pixel. Each row is drawn
// twice so the letters fill the 16-row cell.
struct Letter {
  char code;
  std::string_view rows;
};

constexpr Letter Letters[] = {
    {'0', ".###.|#...#|#..##|#.#.#|##..#|#...#|.###."}, {'1', "..#..|.##..|..#..|..#..|..#..|..#..|.###."},
    {'2', ".###.|#...#|....#|...#.|..#..|.#...|#####"}, {'3', "#####|...#.|..#..|...#.|....#|#...#|.###."},
    {'4', "...#.|..##.|.#.#.|#..#.|#####|...#.|...#."}, {'5', "#####|#....|####.|....#|....#|#...#|.###."},
    {'6', "..##.|.#...|#....|####.|#...#|#...#|.###."}, {'7', "#####|....#|...#.|..#..|.#...|.#...|.#..."},
    {'8', ".###.|#...#|#...#|.###.|#...#|#...#|.###."}, {'9', ".###.|#...#|#...#|.####|....#|...#.|.##.."},
    {'A', ".###.|#...#|#...#|#####|#...#|#...#|#...#"}, {'B', "####.|#...#|#...#|####.|#...#|#...#|####."},
    {'C', ".###.|#...#|#....|#....|#....|#...#|.###."}, {'D', "###..|#..#.|#...#|#...#|#...#|#..#.|###.."},
    {'E', "#####|#....|#....|####.|#....|#....|#####"}, {'F', "#####|#....|#....|####.|#....|#....|#...."},
    {'G', ".###.|#...#|#....|#.###|#...#|#...#|.####"}, {'H', "#...#|#...#|#...#|#####|#...#|#...#|#...#"},
    {'I', ".###.|..#..|..#..|..#..|..#..|..#..|.###."}, {'J', "..###|...#.|...#.|...#.|...#.|#..#.|.##.."},
    {'K', "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#"}, {'L', "#....|#....|#....|#....|#....|#....|#####"},
    {'M', "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#"}, {'N', "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#"},
    {'O', ".###.|#...#|#...#|#...#|#...#|#...#|.###."}, {'P', "####.|#...#|#...#|####.|#....|#....|#...."},
    {'Q', ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#"}, {'R', "####.|#...#|#...#|####.|#.#..|#..#.|#...#"},
    {'S', ".####|#....|#....|.###.|....#|....#|####."}, {'T', "#####|..#..|..#..|..#..|..#..|..#..|..#.."},
    {'U', "#...#|#...#|#...#|#...#|#...#|#...#|.###."}, {'V', "#...#|#...#|#...#|#...#|#...#|.#.#.|..#.."},
    {'W', "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#."}, {'X', "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#"},
    {'Y', "#...#|#...#|.#.#.|..#..|..#..|..#..|..#.."}, {'Z', "#####|....#|...#.|..#..|.#...|#....|#####"},
    {'.', ".....|.....|.....|.....|.....|.##..|.##.."}, {',', ".....|.....|.....|.....|.##..|..#..|.#..."},
    {':', ".....|.##..|.##..|.....|.##..|.##..|....."}, {';', ".....|.##..|.##..|.....|.##..|..#..|.#..."},
    {'!', "..#..|..#..|..#..|..#..|..#..|.....|..#.."}, {'?', ".###.|#...#|....#|...#.|..#..|.....|..#.."},
    {'-', ".....|.....|.....|#####|.....|.....|....."}, {'+', ".....|..#..|..#..|#####|..#..|..#..|....."},
    {'=', ".....|.....|#####|.....|#####|.....|....."}, {'/', "....#|....#|...#.|..#..|.#...|#....|#...."},
    {'\\', "#....|#....|.#...|..#..|...#.|....#|....#"}, {'(', "...#.|..#..|.#...|.#...|.#...|..#..|...#."},
    {')', ".#...|..#..|...#.|...#.|...#.|..#..|.#..."}, {'[', ".###.|.#...|.#...|.#...|.#...|.#...|.###."},
    {']', ".###.|...#.|...#.|...#.|...#.|...#.|.###."}, {'_', ".....|.....|.....|.....|.....|.....|#####"},
    {'*', ".....|#.#.#|.###.|#####|.###.|#.#.#|....."}, {'\'', "..#..|..#..|.#...|.....|.....|.....|....."},
    {'"', ".#.#.|.#.#.|.#.#.|.....|.....|.....|....."}, {'<', "...#.|..#..|.#...|#....|.#...|..#..|...#."},
    {'>', ".#...|..#..|...#.|....#|...#.|..#..|.#..."}, {'#', ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#."},
    {'%', "##..#|##..#|...#.|..#..|.#...|#..##|#..##"}, {'@', ".###.|#...#|#.###|#.#.#|#.###|#....|.###."},
    {'&', ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#"}, {'$', "..#..|.####|#.#..|.###.|..#.#|####.|..#.."},
    {'^', "..#..|.#.#.|#...#|.....|.....|.....|....."}, {'`', ".#...|..#..|.....|.....|.....|.....|....."},
    {'{', "...##|..#..|..#..|.#...|..#..|..#..|...##"}, {'}', "##...|..#..|..#..|...#.|..#..|..#..|##..."},
    {'|', "..#..|..#..|..#..|..#..|..#..|..#..|..#.."}, {'~', ".....|.....|.#...|#.#.#|...#.|.....|....."},
};

Glyph FromLetter(std::string_view rows) {
  Glyph glyph{};
  size_t row = 0;
  uint8_t bits = 0;
  int column = 0;
  for (char c : rows) {
    if (c == '|') {
      glyph[1 + 2 * row] = glyph[2 + 2 * row] = bits;
      ++row;
      bits = 0;
      column = 0;
      continue;
    }
    // Columns 1-5 of the cell: one blank column on the left, two on the right.
    if (c == '#') bits = static_cast<uint8_t>(bits | (0x40 >> column));
    ++column;
  }
  glyph[1 + 2 * row] = glyph[2 + 2 * row] = bits;
  return glyph;
}

// The line-graphics characters B3h-DAh: how many lines (0, 1 or 2) leave the
// cell's middle upwards, downwards, to the left and to the right.
struct Lines {
  uint8_t up, down, left, right;
};

constexpr Lines BoxLines[] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0},
    {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1},
    {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1},
    {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2},
    {1, 0, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2},
    {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
};

Glyph FromLines(Lines lines) {
  Glyph glyph{};
  auto vertical = [&](int from, int to, int count) {
    const uint8_t mask = count == 2 ? 0x24 : 0x10;  // columns 2 and 5, or column 3
    for (int row = from; row <= to; ++row) glyph[static_cast<size_t>(row)] |= mask;
  };
  auto horizontal = [&](uint8_t mask, int count) {
    if (count == 2) {
      glyph[6] |= mask;
      glyph[9] |= mask;
    } else {
      glyph[7] |= mask;
    }
  };
  if (lines.up) vertical(0, 7, lines.up);
  if (lines.down) vertical(7, 15, lines.down);
  if (lines.left) horizontal(0xF0, lines.left);
  if (lines.right) horizontal(0x1F, lines.right);
  return glyph;
}

// Anything without a drawing of its own: a frame with the code's bits in
// it, two bits a row.
Glyph FromCode(uint8_t code) {
  Glyph glyph{};
  glyph[2] = glyph[13] = 0x7E;
  for (int row = 3; row <= 12; ++row) glyph[static_cast<size_t>(row)] = 0x42;
  for (int pair = 0; pair < 4; ++pair) {
    const int bits = (code >> (2 * pair)) & 3;
    const auto mask = static_cast<uint8_t>(((bits & 2) ? 0x10 : 0) | ((bits & 1) ? 0x08 : 0));
    glyph[static_cast<size_t>(4 + 2 * pair)] |= mask;
  }
  return glyph;
}

Glyph Filled(int first_row, int last_row, uint8_t mask) {
  Glyph glyph{};
  for (int row = first_row; row <= last_row; ++row) glyph[static_cast<size_t>(row)] = mask;
  return glyph;
}

Glyph Shade(uint8_t even, uint8_t odd) {
  Glyph glyph{};
  for (size_t row = 0; row < glyph.size(); ++row) glyph[row] = (row % 2 == 0) ? even : odd;
  return glyph;
}

// The arrowheads of 10h, 11h, 1Eh and 1Fh, seven rows high.
Glyph Triangle(bool pointing_right_or_down, bool horizontal) {
  Glyph glyph{};
  for (int i = 0; i < 7; ++i) {
    uint8_t mask = 0;
    if (horizontal) {
      const int reach = 2 * (std::min(i, 6 - i) + 1);
      mask = pointing_right_or_down ? static_cast<uint8_t>(0xFF << (8 - reach)) : static_cast<uint8_t>(0xFF >> (8 - reach));
    } else {
      const int half = pointing_right_or_down ? 3 - i / 2 : i / 2;  // 0..3
      mask = static_cast<uint8_t>((0xFF >> (3 - half)) & (0xFF << (4 - half)));
    }
    glyph[static_cast<size_t>(4 + i)] = mask;
  }
  return glyph;
}

Glyph GlyphFor(int code) {
  if (code == 0x00 || code == 0x20 || code == 0xFF) return Glyph{};
  if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
  for (const auto& letter : Letters) {
    if (letter.code == code) return FromLetter(letter.rows);
  }
  if (code >= 0xB3 && code <= 0xDA) return FromLines(BoxLines[code - 0xB3]);
  switch (code) {
    case 0x10: return Triangle(true, true);
    case 0x11: return Triangle(false, true);
    case 0x1E: return Triangle(false, false);
    case 0x1F: return Triangle(true, false);
    case 0xB0: return Shade(0x88, 0x22);
    case 0xB1: return Shade(0xAA, 0x55);
    case 0xB2: return Shade(0x77, 0xDD);
    case 0xDB: return Filled(0, 15, 0xFF);
    case 0xDC: return Filled(8, 15, 0xFF);
    case 0xDD: return Filled(0, 15, 0xF0);
    case 0xDE: return Filled(0, 15, 0x0F);
    case 0xDF: return Filled(0, 7, 0xFF);
    case 0xFE: return Filled(5, 10, 0x3C);
    default: return FromCode(static_cast<uint8_t>(code));
  }
}

}  // namespace

std::array<uint8_t, 4096> BuiltInFont() {
  std::array<uint8_t, 4096> font{};
  for (int code = 0; code < 256; ++code) {
    const Glyph glyph = GlyphFor(code);
    for (size_t row = 0; row < glyph.size(); ++row) font[static_cast<size_t>(code) * 16 + row] = glyph[row];
  }
  return font;
}

}  // namespace zv::pc
