/*
 * Decodes the Unicode table of either PSF version into a list of characters for each glyph. The
 * reader turns the bytes into a common stream of characters, sequence starts and entry ends, so
 * the loop over the glyphs need not know the version. One read position runs through the whole
 * table, so entries must be read in glyph order.
 */
#include "make_font/psf_unicode_table.h"

#include <cstdint>
#include <optional>

#include "make_font/font_error.h"
#include "platform/charset/utf8.h"

namespace zv::make_font {
namespace {

// PSF1 lists 16-bit little-endian characters, PSF2 UTF-8; both mark the
// start of the sequences with one value and the end of a glyph's entry with
// another.
constexpr uint16_t Psf1SequenceStart = 0xFFFE;
constexpr uint16_t Psf1EntryEnd = 0xFFFF;
constexpr uint8_t Psf2SequenceStart = 0xFE;
constexpr uint8_t Psf2EntryEnd = 0xFF;

enum class Item { Character, SequenceStart, EntryEnd };

struct Next {
  Item item = Item::EntryEnd;
  char32_t c = 0;
};

class TableReader {
 public:
  TableReader(std::string_view table, PsfVersion version, const std::string& name)
      : table_(table), version_(version), name_(name) {}

  Next Read(size_t glyph) {
    if (version_ == PsfVersion::Psf1) {
      if (pos_ + 2 > table_.size()) Fail(glyph, "ends early");
      // Low byte first: 41h 04h gives 0441h.
      const uint16_t value =
          static_cast<uint16_t>(static_cast<uint8_t>(table_[pos_]) | static_cast<uint8_t>(table_[pos_ + 1]) << 8);
      pos_ += 2;
      if (value == Psf1SequenceStart) return {Item::SequenceStart};
      if (value == Psf1EntryEnd) return {Item::EntryEnd};
      return {Item::Character, value};
    }
    if (pos_ >= table_.size()) Fail(glyph, "ends early");
    const auto lead = static_cast<uint8_t>(table_[pos_]);
    // FEh and FFh never occur in UTF-8, so they can be told from a character before any decoding.
    if (lead == Psf2SequenceStart || lead == Psf2EntryEnd) {
      ++pos_;
      return {lead == Psf2EntryEnd ? Item::EntryEnd : Item::SequenceStart};
    }
    // Nothing else here moves pos_ for a character; the decoder has to advance it past the bytes
    // it took.
    const std::optional<char32_t> c = charset::NextUtf8(table_, pos_);
    if (!c) Fail(glyph, "holds a malformed UTF-8 character");
    return {Item::Character, *c};
  }

 private:
  [[noreturn]] void Fail(size_t glyph, const std::string& what) const {
    throw FontError(name_ + ": the Unicode table " + what + " at glyph " + std::to_string(glyph));
  }

  std::string_view table_;
  PsfVersion version_;
  // A reference, so the caller's string must outlive the reader.
  const std::string& name_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<std::vector<char32_t>> ReadUnicodeTable(std::string_view table, size_t glyph_count, PsfVersion version,
                                                    const std::string& name) {
  TableReader reader(table, version, name);
  std::vector<std::vector<char32_t>> characters(glyph_count);
  for (size_t glyph = 0; glyph < glyph_count; ++glyph) {
    bool in_sequences = false;
    for (Next next = reader.Read(glyph); next.item != Item::EntryEnd; next = reader.Read(glyph)) {
      // Stays set until the entry ends, so everything after the first sequence start is dropped.
      // An entry of 0041h, FFFEh, 0065h, 0301h, FFFFh yields only 0041h.
      if (next.item == Item::SequenceStart) in_sequences = true;
      if (next.item == Item::Character && !in_sequences) characters[glyph].push_back(next.c);
    }
  }
  return characters;
}

}  // namespace zv::make_font
