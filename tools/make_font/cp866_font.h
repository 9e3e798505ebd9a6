// The screen font file: 256 glyphs of 16 bytes in character-code order,
// each byte of code page 866 drawn with the source font's glyph for its
// Unicode character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "make_font/psf_font.h"

namespace zv::make_font {

constexpr size_t CodePageSize = 256;
constexpr size_t FontFileBytes = CodePageSize * GlyphRows;

// A font lacking more than this many of the code page's characters is not
// one for Cyrillic text, and stand-ins would make a page of guesses.
constexpr size_t MostMissingCharacters = CodePageSize / 4;

struct Cp866Font {
  std::string bytes;  // FontFileBytes of them
  // The code page bytes whose character the source lacks: drawn with a
  // similar character, or as an empty box when there was none.
  std::vector<uint8_t> substituted;
  std::vector<uint8_t> boxed;
};

// Throws FontError when the source lacks more than MostMissingCharacters.
Cp866Font BuildCp866Font(const PsfFont& source, const std::string& name);

}  // namespace zv::make_font
