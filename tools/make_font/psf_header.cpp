#include "make_font/psf_header.h"

#include <cstdint>

#include "make_font/font_error.h"

namespace zv::make_font {
namespace {

// PSF1: magic 36h 04h, then two bytes.
constexpr size_t Psf1HeaderSize = 4;
constexpr size_t Psf1Mode = 2;      // bit 0: 512 glyphs; bit 1 or 2: a Unicode table follows
constexpr size_t Psf1CharSize = 3;  // bytes a glyph = its height
constexpr uint8_t Psf1Mode512 = 0x01;
constexpr uint8_t Psf1ModeTable = 0x02 | 0x04;

// PSF2: eight little-endian 32-bit fields.
constexpr size_t Psf2HeaderSize = 32;
constexpr size_t Psf2HeaderLength = 8;  // where the glyphs start
constexpr size_t Psf2Flags = 12;        // bit 0: a Unicode table follows
constexpr size_t Psf2Length = 16;       // number of glyphs
constexpr size_t Psf2CharSize = 20;     // bytes a glyph
constexpr size_t Psf2Height = 24;
constexpr size_t Psf2Width = 28;
constexpr uint32_t Psf2FlagTable = 0x01;

uint8_t Byte(std::string_view bytes, size_t at) { return static_cast<uint8_t>(bytes[at]); }

uint32_t Le32(std::string_view bytes, size_t at) {
  return Byte(bytes, at) | Byte(bytes, at + 1) << 8 | Byte(bytes, at + 2) << 16 |
         static_cast<uint32_t>(Byte(bytes, at + 3)) << 24;
}

bool StartsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

}  // namespace

PsfHeader ReadPsfHeader(std::string_view bytes, const std::string& name) {
  PsfHeader header;
  if (StartsWith(bytes, "\x36\x04") && bytes.size() >= Psf1HeaderSize) {
    header.version = PsfVersion::Psf1;
    header.glyphs_offset = Psf1HeaderSize;
    header.glyph_count = (Byte(bytes, Psf1Mode) & Psf1Mode512) != 0 ? 512 : 256;
    header.glyph_bytes = Byte(bytes, Psf1CharSize);
    header.width = 8;
    header.height = header.glyph_bytes;
    header.has_unicode_table = (Byte(bytes, Psf1Mode) & Psf1ModeTable) != 0;
    return header;
  }
  if (StartsWith(bytes, "\x72\xb5\x4a\x86") && bytes.size() >= Psf2HeaderSize) {
    header.version = PsfVersion::Psf2;
    header.glyphs_offset = Le32(bytes, Psf2HeaderLength);
    header.glyph_count = Le32(bytes, Psf2Length);
    header.glyph_bytes = Le32(bytes, Psf2CharSize);
    header.width = Le32(bytes, Psf2Width);
    header.height = Le32(bytes, Psf2Height);
    header.has_unicode_table = (Le32(bytes, Psf2Flags) & Psf2FlagTable) != 0;
    return header;
  }
  throw FontError(name + ": not a PSF console font");
}

}  // namespace zv::make_font
