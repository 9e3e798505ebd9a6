// The table after the glyphs that says which Unicode characters each glyph
// draws. Multi-character sequences (a letter with a combining accent) are
// left out: a code page byte is one character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "make_font/psf_header.h"

namespace zv::make_font {

// One list of characters a glyph, for `glyph_count` glyphs. Throws
// FontError when the table is cut short or not well formed.
std::vector<std::vector<char32_t>> ReadUnicodeTable(std::string_view table, size_t glyph_count, PsfVersion version,
                                                    const std::string& name);

}  // namespace zv::make_font
