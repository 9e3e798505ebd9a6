// A font file in the layout the VGA's character generator takes: 256
// glyphs of 16 bytes in character-code order, each byte of a code page
// drawn with the source font's glyph for its Unicode character. Code page
// 866 makes the program's screen font, vi98.fnt; code page 437 the
// adapter's own font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "make_font/psf_font.h"
#include "platform/charset/pc_glyphs.h"

namespace zv::make_font {

constexpr size_t CodePageSize = 256;
constexpr size_t FontFileBytes = CodePageSize * GlyphRows;

// A font lacking more than this many of the code page's characters is not
// one for it, and stand-ins would make a page of guesses.
constexpr size_t MostMissingCharacters = CodePageSize / 4;

struct CodePage {
  int number;
  const charset::GlyphTable* glyphs;
  // What a font for it must have, for the refusal's advice.
  std::string_view needs;
};

extern const CodePage Cp866;
extern const CodePage Cp437;

struct CodePageFont {
  const CodePage* page = nullptr;
  std::string bytes;  // FontFileBytes of them
  // The code page bytes whose character the source lacks: drawn with a
  // similar character, or as an empty box when there was none.
  std::vector<uint8_t> substituted;
  std::vector<uint8_t> boxed;
};

// Throws FontError when the source lacks more than MostMissingCharacters.
CodePageFont BuildCodePageFont(const PsfFont& source, const CodePage& page, const std::string& name);

}  // namespace zv::make_font
