// Find first and find next. The search lives in the DTA's reserved bytes
// (drive, pattern, attribute mask, folder id and the next listing index), so
// any number of searches can run side by side, each in its own DTA, and a
// step costs no more than looking at the entries it passes.
#include "platform/pc/dos/kernel_state.h"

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

// A file a handle writes to: its size and stamp change under the cached ones.
bool WrittenNow(const KernelState& k, const HostFolder& folder, const HostEntry& entry) {
  if (!k.handles.AnyWritten()) return false;
  auto content = folder.ContentPath(entry);
  return content && k.handles.BeingWritten(*content);
}

bool Report(KernelState& k, const HostFolder& folder, const HostEntry& entry, uint8_t mask) {
  uint8_t attributes = folder.Attributes(entry);
  if (!Wanted(attributes, mask)) return false;
  std::optional<HostFacts> facts;
  if (entry.facts_generation == k.content_generation && !WrittenNow(k, folder, entry)) {
    facts = entry.facts;
  } else {
    auto content = folder.ContentPath(entry);
    facts = content ? FactsOfHostPath(*content) : std::nullopt;
    if (!facts) return false;  // gone from the host since the listing, or led away
    entry.facts = *facts;
    entry.facts_generation = k.content_generation;
  }
  GuestMemory& m = k.memory;
  m.SetByte(At(k.dta, dta::Attribute), attributes);
  m.SetWord(At(k.dta, dta::Time), facts->stamp.time);
  m.SetWord(At(k.dta, dta::Date), facts->stamp.date);
  m.SetDword(At(k.dta, dta::Size), entry.directory ? 0 : facts->size);
  m.Fill(At(k.dta, dta::Name), dta::NameBytes, 0);
  m.SetAsciiz(At(k.dta, dta::Name), entry.dos_name);
  return true;
}

void Continue(KernelState& k, Registers& regs, Search search) {
  HostDrive* drive = k.Drive(search.drive);
  HostFolder* folder = drive != nullptr ? drive->FolderById(search.folder) : nullptr;
  if (folder == nullptr || folder->gone) return Fail(regs, DosError::NoMoreFiles);
  for (; search.index < folder->Size(); ++search.index) {
    const HostEntry& entry = folder->At(search.index);
    if (entry.removed || !FcbMatches(search.pattern, entry.fcb)) continue;
    if (!Report(k, *folder, entry, search.mask)) continue;
    ++search.index;
    Store(k.memory, k.dta, search);
    return Succeed(regs);
  }
  Store(k.memory, k.dta, search);
  Fail(regs, DosError::NoMoreFiles);
}

}  // namespace

void FindFirst(KernelState& k, Registers& regs) {
  auto path = k.ReadPath({regs.ds, regs.dx}, PathUse::Pattern);
  if (!path.Ok()) return Fail(regs, path.Error() == DosError::FileNotFound ? DosError::NoMoreFiles : path.Error());
  if (path->ends_in_separator) return Fail(regs, DosError::PathNotFound);
  auto where = k.Locate(*path);
  if (!where.Ok()) return Fail(regs, where.Error());

  Search search;
  search.drive = path->drive;
  search.pattern = ToFcb(where->name);
  search.mask = regs.cl();
  search.folder = where->folder->Id();
  // No drive here has a volume label.
  if (search.mask == attr::Volume) {
    search.folder = dta::NoFolder;
    Store(k.memory, k.dta, search);
    return Fail(regs, DosError::NoMoreFiles);
  }
  if (HasWildcards(where->name)) return Continue(k, regs, search);

  // One name: straight to its entry, which is what makes a search for each
  // of many files cheap.
  search.index = static_cast<uint32_t>(where->folder->Size());
  Store(k.memory, k.dta, search);
  if (where->entry == nullptr || !Report(k, *where->folder, *where->entry, search.mask)) {
    return Fail(regs, DosError::NoMoreFiles);
  }
  Succeed(regs);
}

void FindNext(KernelState& k, Registers& regs) { Continue(k, regs, Load(k.memory, k.dta)); }

}  // namespace zv::pc::dos
