/*
 * Checks a PSF file and splits it into glyphs and an index from Unicode character to glyph. The
 * header is validated first, since the copying loop relies on 16 bytes a glyph, and what follows
 * the glyphs is then read as the Unicode table.
 */
#include "make_font/psf_font.h"

#include "make_font/font_error.h"
#include "make_font/psf_header.h"
#include "make_font/psf_unicode_table.h"

namespace zv::make_font {

// The pointer leads into the font's own vector, so it is valid only while the font lives and its
// glyphs are not resized.
const Glyph* PsfFont::Find(char32_t c) const {
  const auto found = glyph_of.find(c);
  return found == glyph_of.end() ? nullptr : &glyphs[found->second];
}

PsfFont ParsePsfFont(std::string_view bytes, const std::string& name) {
  const PsfHeader header = ReadPsfHeader(bytes, name);
  if (header.width != 8 || header.height != GlyphRows || header.glyph_bytes != GlyphRows) {
    throw FontError(name + ": its glyphs are " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                    "; only 8 x 16 glyphs fit the VGA text mode");
  }
  if (!header.has_unicode_table) {
    throw FontError(name + ": it has no Unicode table, so its glyphs cannot be put in code page order");
  }
  // Dividing the space left, rather than multiplying the count, keeps a huge count from
  // overflowing. With a 4-byte header, 256 glyphs need 4100 bytes: (4100 - 4) / 16 is exactly 256.
  if (header.glyphs_offset > bytes.size() || header.glyph_count > (bytes.size() - header.glyphs_offset) / GlyphRows) {
    throw FontError(name + ": the file ends inside its glyphs");
  }
  const size_t glyphs_end = header.glyphs_offset + header.glyph_count * GlyphRows;

  PsfFont font;
  font.glyphs.resize(header.glyph_count);
  for (size_t g = 0; g < header.glyph_count; ++g) {
    for (int row = 0; row < GlyphRows; ++row) {
      font.glyphs[g][row] = static_cast<uint8_t>(bytes[header.glyphs_offset + g * GlyphRows + row]);
    }
  }
  const std::vector<std::vector<char32_t>> table =
      ReadUnicodeTable(bytes.substr(glyphs_end), header.glyph_count, header.version, name);
  for (size_t g = 0; g < table.size(); ++g) {
    for (const char32_t c : table[g]) font.glyph_of.emplace(c, g);
  }
  return font;
}

}  // namespace zv::make_font
