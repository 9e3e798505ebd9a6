// Find first and find next on image drives. The search lives in the DTA's
// reserved bytes as on the host drives: drive, pattern, attribute mask,
// the folder's id and the next entry to look at.
#include "platform/pc/dos/image_calls.h"

namespace zv::pc::dos {
namespace {

struct Search {
  int drive = 0;
  FcbName pattern{};
  uint8_t mask = 0;
  uint32_t index = 0;
  uint32_t folder = dta::NoFolder;
};

void Store(GuestMemory& m, FarAddress at, const Search& search) {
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

Search Load(const GuestMemory& m, FarAddress at) {
  Search search;
  search.drive = m.Byte(At(at, dta::Drive)) - 1;
  for (size_t i = 0; i < search.pattern.size(); ++i) {
    search.pattern[i] = static_cast<char>(m.Byte(At(at, static_cast<uint16_t>(dta::Template + i))));
  }
  search.mask = m.Byte(At(at, dta::SearchAttribute));
  search.index = m.Word(At(at, dta::IndexLow)) | uint32_t{m.Word(At(at, dta::IndexHigh))} << 16;
  search.folder = m.Word(At(at, dta::FolderId)) | uint32_t{m.Word(At(at, dta::FolderIdHigh))} << 16;
  return search;
}

// Normal files always match; hidden, system and directory entries only
// when the mask asks for each of their bits.
bool Wanted(uint8_t attributes, uint8_t mask) { return (attributes & attr::Special & ~mask) == 0; }

bool Report(KernelState& k, const fat::Entry& entry, uint8_t mask) {
  const uint8_t attributes = entry.attributes & (attr::Settable | attr::Directory);
  if (!Wanted(attributes, mask)) return false;
  GuestMemory& m = k.memory;
  m.SetByte(At(k.dta, dta::Attribute), attributes);
  m.SetWord(At(k.dta, dta::Time), entry.time);
  m.SetWord(At(k.dta, dta::Date), entry.date);
  m.SetDword(At(k.dta, dta::Size), entry.IsDirectory() ? 0 : entry.size);
  m.Fill(At(k.dta, dta::Name), dta::NameBytes, 0);
  m.SetAsciiz(At(k.dta, dta::Name), fat::NameText(entry.name));
  return true;
}

void Continue(KernelState& k, Registers& regs, ImageDrive& drive, Search search) {
  auto folder = drive.FolderById(search.folder);
  if (search.folder == dta::NoFolder || !folder.Ok()) return Fail(regs, DosError::NoMoreFiles);
  const auto& entries = (*folder)->entries;
  for (; search.index < entries.size(); ++search.index) {
    const fat::Entry& entry = entries[search.index];
    if (entry.removed || !FcbMatches(search.pattern, entry.name)) continue;
    if (!Report(k, entry, search.mask)) continue;
    ++search.index;
    Store(k.memory, k.dta, search);
    return Succeed(regs);
  }
  Store(k.memory, k.dta, search);
  Fail(regs, DosError::NoMoreFiles);
}

}  // namespace

void ImageFindFirst(KernelState& k, Registers& regs, const DosPath& path) {
  if (path.ends_in_separator) return Fail(regs, DosError::PathNotFound);
  auto where = LocateOnImage(k, path);
  if (!where.Ok()) return Fail(regs, where.Error());
  Search search;
  search.drive = path.drive;
  search.pattern = ToFcb(where->name);
  search.mask = regs.cl();
  search.folder = where->drive->IdOf(*where->folder);
  // Volume labels are not looked for, as on the host drives.
  if (search.mask == attr::Volume) {
    search.folder = dta::NoFolder;
    Store(k.memory, k.dta, search);
    return Fail(regs, DosError::NoMoreFiles);
  }
  if (HasWildcards(where->name)) return Continue(k, regs, *where->drive, search);
  // One name: straight to its entry.
  search.index = static_cast<uint32_t>(where->folder->entries.size());
  Store(k.memory, k.dta, search);
  const fat::Entry* entry = where->Entry();
  if (entry == nullptr || !Report(k, *entry, search.mask)) return Fail(regs, DosError::NoMoreFiles);
  Succeed(regs);
}

void ImageFindNext(KernelState& k, Registers& regs, ImageDrive& drive) { Continue(k, regs, drive, Load(k.memory, k.dta)); }

}  // namespace zv::pc::dos
