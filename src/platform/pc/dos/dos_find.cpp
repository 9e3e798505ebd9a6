// Find first and find next. The search lives in the DTA's reserved bytes
// (drive, pattern, attribute mask, folder id and the next listing index), so
// any number of searches can run side by side, each in its own DTA, and a
// step costs no more than looking at the entries it passes.
#include "platform/pc/dos/dta_search.h"
#include "platform/pc/dos/kernel_state.h"

namespace zv::pc::dos {
namespace {

// A file a handle writes to: its size and stamp change under the cached
// ones. Only asked of an entry that is no link, whose content is the
// folder's own file: its path is compared in its two parts, not built.
bool WrittenNow(const KernelState& k, const HostFolder& folder, const HostEntry& entry) {
  return k.handles.AnyWritten() && k.handles.BeingWritten(folder.HostPrefix(), entry.HostName());
}

std::optional<FoundEntry> Look(KernelState& k, const HostFolder& folder, const HostEntry& entry, uint8_t mask) {
  uint8_t attributes = folder.Attributes(entry);
  if (!SearchWants(attributes, mask)) return std::nullopt;
  std::optional<HostFacts> facts;
  // A link's facts are those of a file that may also be written under its
  // own name: asked of the host each time.
  const HostFacts* known = entry.via_link ? nullptr : folder.KnownFacts(entry, k.content_generation);
  if (known != nullptr && !WrittenNow(k, folder, entry)) {
    facts = *known;
  } else {
    auto content = folder.ContentPath(entry);
    // What the handles hold on it is part of its size.
    if (content) k.handles.WritePendingOf(*content);
    facts = content ? FactsOfHostPath(*content, k.local_stamps) : std::nullopt;
    if (!facts) return std::nullopt;  // gone from the host since the listing, or led away
    folder.KeepFacts(entry, *facts, k.content_generation);
  }
  return FoundEntry{attributes, facts->stamp, entry.directory ? 0 : facts->size, entry.DosName()};
}

void Continue(KernelState& k, Registers& regs, DtaSearch search) {
  HostDrive* drive = k.Drive(search.drive);
  HostFolder* folder = drive != nullptr ? drive->FolderById(search.folder) : nullptr;
  if (folder == nullptr || folder->gone) return Fail(regs, DosError::NoMoreFiles);
  for (; search.index < folder->Size(); ++search.index) {
    const HostEntry& entry = folder->At(search.index);
    if (entry.removed || !FcbMatches(search.pattern, entry.fcb)) continue;
    auto found = Look(k, *folder, entry, search.mask);
    if (!found) continue;
    ++search.index;
    StoreStep(k.memory, k.dta, search, *found);
    return Succeed(regs);
  }
  StoreSearch(k.memory, k.dta, search);
  Fail(regs, DosError::NoMoreFiles);
}

}  // namespace

void FindFirst(KernelState& k, Registers& regs) {
  // A bad name is a search that finds nothing; only the name's own parse
  // says FileNotFound.
  auto located = k.LocateName({regs.ds, regs.dx}, PathUse::Pattern);
  if (!located.Ok()) return Fail(regs, located.Error() == DosError::FileNotFound ? DosError::NoMoreFiles : located.Error());
  const Location& where = **located;

  DtaSearch search;
  search.drive = where.drive->Number();
  search.pattern = ToFcb(where.name);
  search.mask = regs.cl();
  search.folder = where.folder->Id();
  // No drive here has a volume label.
  if (search.mask == attr::Volume) {
    search.folder = dta::NoFolder;
    StoreSearch(k.memory, k.dta, search);
    return Fail(regs, DosError::NoMoreFiles);
  }
  if (HasWildcards(where.name)) return Continue(k, regs, search);

  // One name: straight to its entry, which is what makes a search for each
  // of many files cheap.
  search.index = static_cast<uint32_t>(where.folder->Size());
  auto found = where.entry != nullptr ? Look(k, *where.folder, *where.entry, search.mask) : std::nullopt;
  if (!found) {
    StoreSearch(k.memory, k.dta, search);
    return Fail(regs, DosError::NoMoreFiles);
  }
  StoreStep(k.memory, k.dta, search, *found);
  Succeed(regs);
}

void FindNext(KernelState& k, Registers& regs) { Continue(k, regs, LoadSearch(k.memory, k.dta)); }

}  // namespace zv::pc::dos
