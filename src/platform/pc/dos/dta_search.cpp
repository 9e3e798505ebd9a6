#include "platform/pc/dos/dta_search.h"

namespace zv::pc::dos {
namespace {

// The bytes DOS keeps for itself at the DTA's start: one block.
constexpr uint16_t SearchBytes = dta::Attribute;
// The whole DTA as a search leaves it, up to the found name's last byte.
constexpr uint16_t StepBytes = dta::Name + dta::NameBytes;

// The fields are filled at `base` + their offset, so that one block can
// hold the search alone, the found entry alone (from its attribute on), or
// both.
template <size_t N>
void FillSearch(FieldBlock<N>& block, const DtaSearch& search) {
  block.SetByte(dta::Drive, static_cast<uint8_t>(search.drive + 1));
  for (size_t i = 0; i < search.pattern.size(); ++i) {
    block.SetByte(static_cast<uint16_t>(dta::Template + i), static_cast<uint8_t>(search.pattern[i]));
  }
  block.SetByte(dta::SearchAttribute, search.mask);
  block.SetWord(dta::IndexLow, static_cast<uint16_t>(search.index & 0xFFFF));
  block.SetWord(dta::IndexHigh, static_cast<uint16_t>(search.index >> 16));
  block.SetWord(dta::FolderId, static_cast<uint16_t>(search.folder & 0xFFFF));
  block.SetWord(dta::FolderIdHigh, static_cast<uint16_t>(search.folder >> 16));
}

template <size_t N>
void FillFound(FieldBlock<N>& block, uint16_t base, const FoundEntry& found) {
  const auto field = [base](uint16_t offset) { return static_cast<uint16_t>(offset - base); };
  block.SetByte(field(dta::Attribute), found.attributes);
  block.SetWord(field(dta::Time), found.stamp.time);
  block.SetWord(field(dta::Date), found.stamp.date);
  block.SetDword(field(dta::Size), found.size);
  const std::string_view name = std::string_view(found.name).substr(0, dta::NameBytes - 1);
  for (size_t i = 0; i < name.size(); ++i) {
    block.SetByte(static_cast<uint16_t>(field(dta::Name) + i), static_cast<uint8_t>(name[i]));
  }
}

}  // namespace

void StoreSearch(GuestMemory& m, FarAddress at, const DtaSearch& search) {
  FieldBlock<SearchBytes> block;
  FillSearch(block, search);
  m.WriteFields(at, block);
}

DtaSearch LoadSearch(const GuestMemory& m, FarAddress at) {
  FieldBlock<SearchBytes> block;
  m.ReadFields(at, block);
  DtaSearch search;
  search.drive = block.Byte(dta::Drive) - 1;
  for (size_t i = 0; i < search.pattern.size(); ++i) {
    search.pattern[i] = static_cast<char>(block.Byte(static_cast<uint16_t>(dta::Template + i)));
  }
  search.mask = block.Byte(dta::SearchAttribute);
  search.index = block.Word(dta::IndexLow) | uint32_t{block.Word(dta::IndexHigh)} << 16;
  search.folder = block.Word(dta::FolderId) | uint32_t{block.Word(dta::FolderIdHigh)} << 16;
  return search;
}

void StoreFound(GuestMemory& m, FarAddress at, uint8_t attributes, DosStamp stamp, uint32_t size,
                std::string_view name) {
  FieldBlock<StepBytes - dta::Attribute> block;
  FillFound(block, dta::Attribute, FoundEntry{attributes, stamp, size, std::string(name)});
  m.WriteFields(At(at, dta::Attribute), block);
}

void StoreStep(GuestMemory& m, FarAddress at, const DtaSearch& search, const FoundEntry& found) {
  FieldBlock<StepBytes> block;
  FillSearch(block, search);
  FillFound(block, 0, found);
  m.WriteFields(at, block);
}

}  // namespace zv::pc::dos
