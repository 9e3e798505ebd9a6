// A Linux console font (PSF1 or PSF2) cut down to what the VGA character
// generator takes in text mode: 8 x 16 glyphs, found by Unicode character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zv::make_font {

constexpr int GlyphRows = 16;
// One byte a pixel row, top row first, bit 7 the leftmost column.
using Glyph = std::array<uint8_t, GlyphRows>;

struct PsfFont {
  std::vector<Glyph> glyphs;
  // From the font's own Unicode table; a character listed twice keeps its
  // first glyph.
  std::unordered_map<char32_t, size_t> glyph_of;

  const Glyph* Find(char32_t c) const;
};

// `name` only labels the messages. Throws FontError for anything that is not
// an 8 x 16 PSF font with a Unicode table.
PsfFont ParsePsfFont(std::string_view bytes, const std::string& name);

}  // namespace zv::make_font
