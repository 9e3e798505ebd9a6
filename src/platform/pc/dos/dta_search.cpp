#include "platform/pc/dos/dta_search.h"

namespace zv::pc::dos {
namespace {

// The bytes DOS keeps for itself at the DTA's start: one block.
constexpr uint16_t SearchBytes = dta::Attribute;

}  // namespace

void StoreSearch(GuestMemory& m, FarAddress at, const DtaSearch& search) {
  FieldBlock<SearchBytes> block;
  block.SetByte(dta::Drive, static_cast<uint8_t>(search.drive + 1));
  for (size_t i = 0; i < search.pattern.size(); ++i) {
    block.SetByte(static_cast<uint16_t>(dta::Template + i), static_cast<uint8_t>(search.pattern[i]));
  }
  block.SetByte(dta::SearchAttribute, search.mask);
  block.SetWord(dta::IndexLow, static_cast<uint16_t>(search.index & 0xFFFF));
  block.SetWord(dta::IndexHigh, static_cast<uint16_t>(search.index >> 16));
  block.SetWord(dta::FolderId, static_cast<uint16_t>(search.folder & 0xFFFF));
  block.SetWord(dta::FolderIdHigh, static_cast<uint16_t>(search.folder >> 16));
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
  // From the attribute to the name's last byte, offsets from the attribute.
  FieldBlock<dta::Name + dta::NameBytes - dta::Attribute> block;
  const auto field = [](uint16_t offset) { return static_cast<uint16_t>(offset - dta::Attribute); };
  block.SetByte(field(dta::Attribute), attributes);
  block.SetWord(field(dta::Time), stamp.time);
  block.SetWord(field(dta::Date), stamp.date);
  block.SetDword(field(dta::Size), size);
  name = name.substr(0, dta::NameBytes - 1);
  for (size_t i = 0; i < name.size(); ++i) {
    block.SetByte(static_cast<uint16_t>(field(dta::Name) + i), static_cast<uint8_t>(name[i]));
  }
  m.WriteFields(At(at, dta::Attribute), block);
}

}  // namespace zv::pc::dos
