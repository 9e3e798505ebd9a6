// The two PSF headers read into one shape. PSF1 is the old 256/512-glyph
// format with 8-pixel-wide glyphs; PSF2 says its glyph size outright.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zv::make_font {

enum class PsfVersion { Psf1 = 1, Psf2 = 2 };

struct PsfHeader {
  PsfVersion version = PsfVersion::Psf1;
  size_t glyphs_offset = 0;
  size_t glyph_count = 0;
  size_t glyph_bytes = 0;
  size_t width = 0;
  size_t height = 0;
  bool has_unicode_table = false;
};

// Throws FontError when `bytes` does not start with either header.
PsfHeader ReadPsfHeader(std::string_view bytes, const std::string& name);

}  // namespace zv::make_font
