#include "platform/pc/dos/dta_search.h"

namespace zv::pc::dos {

void StoreSearch(GuestMemory& m, FarAddress at, const DtaSearch& search) {
  m.SetByte(At(at, dta::Drive), static_cast<uint8_t>(search.drive + 1));
  for (size_t i = 0; i < search.pattern.size(); ++i) {
    m.SetByte(At(at, static_cast<uint16_t>(dta::Template + i)), static_cast<uint8_t>(search.pattern[i]));
  }
  m.SetByte(At(at, dta::SearchAttribute), search.mask);
  m.SetWord(At(at, dta::IndexLow), static_cast<uint16_t>(search.index & 0xFFFF));
  m.SetWord(At(at, dta::IndexHigh), static_cast<uint16_t>(search.index >> 16));
  m.SetWord(At(at, dta::FolderId), static_cast<uint16_t>(search.folder & 0xFFFF));
  m.SetWord(At(at, dta::FolderIdHigh), static_cast<uint16_t>(search.folder >> 16));
}

DtaSearch LoadSearch(const GuestMemory& m, FarAddress at) {
  DtaSearch search;
  search.drive = m.Byte(At(at, dta::Drive)) - 1;
  for (size_t i = 0; i < search.pattern.size(); ++i) {
    search.pattern[i] = static_cast<char>(m.Byte(At(at, static_cast<uint16_t>(dta::Template + i))));
  }
  search.mask = m.Byte(At(at, dta::SearchAttribute));
  search.index = m.Word(At(at, dta::IndexLow)) | uint32_t{m.Word(At(at, dta::IndexHigh))} << 16;
  search.folder = m.Word(At(at, dta::FolderId)) | uint32_t{m.Word(At(at, dta::FolderIdHigh))} << 16;
  return search;
}

}  // namespace zv::pc::dos
