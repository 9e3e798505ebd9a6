// Find first and find next on image drives. The search lives in the DTA's
// reserved bytes as on the host drives: drive, pattern, attribute mask,
// the folder's id and the next entry to look at.
#include "platform/pc/dos/dta_search.h"
#include "platform/pc/dos/image_calls.h"

namespace zv::pc::dos {
namespace {

bool Report(KernelState& k, const fat::Entry& entry, uint8_t mask) {
  const uint8_t attributes = entry.attributes & (attr::Settable | attr::Directory);
  if (!SearchWants(attributes, mask)) return false;
  StoreFound(k.memory, k.dta, attributes, DosStamp{entry.time, entry.date}, entry.IsDirectory() ? 0 : entry.size,
             fat::NameText(entry.name));
  return true;
}

void Continue(KernelState& k, Registers& regs, ImageDrive& drive, DtaSearch search) {
  auto folder = drive.FolderById(search.folder);
  if (search.folder == dta::NoFolder || !folder.Ok()) return Fail(regs, DosError::NoMoreFiles);
  const auto& entries = (*folder)->entries;
  for (; search.index < entries.size(); ++search.index) {
    const fat::Entry& entry = entries[search.index];
    if (entry.removed || !FcbMatches(search.pattern, entry.name)) continue;
    if (!Report(k, entry, search.mask)) continue;
    ++search.index;
    StoreSearch(k.memory, k.dta, search);
    return Succeed(regs);
  }
  StoreSearch(k.memory, k.dta, search);
  Fail(regs, DosError::NoMoreFiles);
}

}  // namespace

void ImageFindFirst(KernelState& k, Registers& regs, const DosPath& path) {
  if (path.ends_in_separator) return Fail(regs, DosError::PathNotFound);
  auto where = LocateOnImage(k, path);
  if (!where.Ok()) return Fail(regs, where.Error());
  DtaSearch search;
  search.drive = path.drive;
  search.pattern = ToFcb(where->name);
  search.mask = regs.cl();
  search.folder = where->drive->IdOf(*where->folder);
  // Volume labels are not looked for, as on the host drives.
  if (search.mask == attr::Volume) {
    search.folder = dta::NoFolder;
    StoreSearch(k.memory, k.dta, search);
    return Fail(regs, DosError::NoMoreFiles);
  }
  if (HasWildcards(where->name)) return Continue(k, regs, *where->drive, search);
  // One name: straight to its entry.
  search.index = static_cast<uint32_t>(where->folder->entries.size());
  StoreSearch(k.memory, k.dta, search);
  const fat::Entry* entry = where->Entry();
  if (entry == nullptr || !Report(k, *entry, search.mask)) return Fail(regs, DosError::NoMoreFiles);
  Succeed(regs);
}

void ImageFindNext(KernelState& k, Registers& regs, ImageDrive& drive) { Continue(k, regs, drive, LoadSearch(k.memory, k.dta)); }

}  // namespace zv::pc::dos
