// Files by name: create, open, close, delete, and their attributes.
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/pc/dos/kernel_state.h"

namespace zv::pc::dos {
namespace {

DosResult<const Location*> LocateName(KernelState& k, FarAddress at) { return k.LocateName(at, PathUse::Name); }

void Install(KernelState& k, Registers& regs, FreeSlot slot, const Location& where, const HostEntry& entry,
             std::string content, uint8_t open_mode, HostOpened host) {
  SftFields fields;
  fields.open_mode = open_mode;
  fields.attribute = where.folder->Attributes(entry);
  fields.drive = where.drive->Number();
  fields.name = entry.fcb;
  fields.stamp = host.facts.stamp;
  fields.size = host.facts.size;
  OpenFile file;
  file.host = host;
  file.host_path = std::move(content);
  file.drive = where.drive->Number();
  file.folder = where.folder->Id();
  file.dos_name = entry.DosName();
  file.via_link = entry.via_link;
  file.size_generation = k.content_generation;
  file.known_size = host.facts.size;
  file.size = host.facts.size;
  where.folder->KeepFacts(entry, host.facts, k.content_generation);
  k.handles.Install(slot, fields, std::move(file));
  regs.ax = slot.handle;
  Succeed(regs);
}

// 3Ch and 5Bh. A file made or emptied here counts as written now, so it
// carries the virtual clock's time.
void Create(KernelState& k, Registers& regs, bool replace) {
  auto found = LocateName(k, {regs.ds, regs.dx});
  // A name DOS cannot make is a path it cannot find.
  if (!found.Ok()) {
    return Fail(regs, found.Error() == DosError::FileNotFound ? DosError::PathNotFound : found.Error());
  }
  const Location& where = **found;
  uint8_t attributes = regs.cl();
  if ((attributes & (attr::Volume | attr::Directory)) != 0) return Fail(regs, DosError::AccessDenied);
  auto slot = k.handles.FindFree();
  if (!slot) return Fail(regs, DosError::TooManyOpenFiles);

  const HostEntry* entry = where.entry;
  DosResult<HostOpened> host = DosError::AccessDenied;
  std::string content = where.folder->HostPathText(where.name);
  if (entry != nullptr) {
    if (!replace) return Fail(regs, DosError::FileExists);
    if (entry->directory || (where.folder->Attributes(*entry) & attr::ReadOnly) != 0) {
      return Fail(regs, DosError::AccessDenied);
    }
    auto target = where.folder->ContentPath(*entry);
    if (!target) return Fail(regs, DosError::AccessDenied);
    content = *target;
    // Bytes another handle still holds must not land after the cut.
    k.handles.WritePendingOf(content);
    host = where.folder->Open(*entry, HostOpen::Truncate, k.local_stamps);
    if (!host.Ok()) return Fail(regs, host.Error() == DosError::FileNotFound ? DosError::AccessDenied : host.Error());
  } else {
    host = where.folder->CreateNew(where.name, k.local_stamps);
    if (!host.Ok()) return Fail(regs, host.Error() == DosError::FileNotFound ? DosError::PathNotFound : host.Error());
    entry = &where.folder->Add(where.name, false);
  }
  // A folder the host will not let us write the attributes into still gets
  // its file; the attributes stay what they were.
  where.folder->SetAttributes(*entry, attributes);
  StampHostFile(host->fd, StampOfClock(k.clock.Now()));
  // The open saw the file before it was emptied or stamped.
  if (auto facts = FactsOfHostFile(host->fd, k.local_stamps)) host->facts = *facts;
  const bool created = where.entry == nullptr;
  Install(k, regs, *slot, where, *entry, std::move(content), AccessReadWrite, *host);
  const uint8_t index = *k.handles.IndexOf(slot->handle);
  k.handles.MarkWritten(index);
  k.handles.File(index)->created = created;
  k.handles.File(index)->holds_writes = true;
}

void GetAttributes(KernelState& k, Registers& regs) {
  auto found = LocateName(k, {regs.ds, regs.dx});
  if (!found.Ok()) return Fail(regs, found.Error());
  const Location& where = **found;
  if (where.entry == nullptr) return Fail(regs, DosError::FileNotFound);
  regs.cx = where.folder->Attributes(*where.entry);
  Succeed(regs);
}

void SetAttributes(KernelState& k, Registers& regs) {
  auto found = LocateName(k, {regs.ds, regs.dx});
  if (!found.Ok()) return Fail(regs, found.Error());
  const Location& where = **found;
  const HostEntry* entry = where.entry;
  if (entry == nullptr) return Fail(regs, DosError::FileNotFound);
  uint8_t refused = entry->directory ? attr::Volume : attr::Volume | attr::Directory;
  if ((regs.cl() & refused) != 0 || regs.ch() != 0) return Fail(regs, DosError::AccessDenied);
  if (!where.drive->SetAttributes(*where.folder, *entry, regs.cl())) return Fail(regs, DosError::AccessDenied);
  Succeed(regs);
}

}  // namespace

void CreateFile(KernelState& k, Registers& regs) { Create(k, regs, true); }

void CreateNewFile(KernelState& k, Registers& regs) { Create(k, regs, false); }

void OpenFileByName(KernelState& k, Registers& regs) {
  uint8_t mode = regs.al();
  uint8_t access = mode & AccessMask;
  if (access > AccessReadWrite) return Fail(regs, DosError::InvalidAccessCode);
  auto found = LocateName(k, {regs.ds, regs.dx});
  if (!found.Ok()) return Fail(regs, found.Error());
  const Location& where = **found;
  const HostEntry* entry = where.entry;
  if (entry == nullptr) return Fail(regs, DosError::FileNotFound);
  if (entry->directory) return Fail(regs, DosError::AccessDenied);
  bool writes = access != AccessRead;
  if (writes && (where.folder->Attributes(*entry) & attr::ReadOnly) != 0) {
    return Fail(regs, DosError::AccessDenied);
  }
  auto slot = k.handles.FindFree();
  if (!slot) return Fail(regs, DosError::TooManyOpenFiles);
  auto content = where.folder->ContentPath(*entry);
  if (!content) return Fail(regs, DosError::FileNotFound);
  // The size the open finds includes what other handles hold.
  k.handles.WritePendingOf(*content);
  // Read-only opens stay read-only on the host; a write through such a
  // handle (its SFT mode changed) opens the file again then.
  auto host = where.folder->Open(*entry, writes ? HostOpen::ReadWrite : HostOpen::Read, k.local_stamps);
  if (!host.Ok()) return Fail(regs, host.Error());
  Install(k, regs, *slot, where, *entry, std::move(*content), mode, *host);
}

void CloseFile(KernelState& k, Registers& regs) {
  auto index = k.handles.IndexOf(regs.bx);
  if (!index) return Fail(regs, DosError::InvalidHandle);
  bool lost = false;
  if (OpenFile* file = k.handles.File(*index)) {
    k.handles.WritePending(*file);
    lost = file->TakeLost();
    // A written file gets its stamp as it closes: what DOS knew of that
    // file's size and stamp holds no longer, and of that file alone. A file
    // reached through a link may also be listed under its own name, and one
    // renamed while open (or moved with its folder) is listed under another
    // name than the one it was opened by: all facts are forgotten then.
    if (file->written || file->stamp) {
      k.handles.ContentChanged(file->host_path);
      HostDrive* drive = k.Drive(file->drive);
      if (drive != nullptr) drive->ForgetFacts(file->folder, file->dos_name);
      if (file->via_link || file->renamed) ++k.content_generation;
    }
  }
  k.handles.Close(regs.bx);
  if (lost) return Fail(regs, DosError::WriteFault);
  Succeed(regs);
}

void DeleteFile(KernelState& k, Registers& regs) {
  auto found = LocateName(k, {regs.ds, regs.dx});
  if (!found.Ok()) return Fail(regs, found.Error());
  const Location& where = **found;
  const HostEntry* entry = where.entry;
  if (entry == nullptr) return Fail(regs, DosError::FileNotFound);
  if (entry->directory || (where.folder->Attributes(*entry) & attr::ReadOnly) != 0) {
    return Fail(regs, DosError::AccessDenied);
  }
  if (::unlink(where.folder->HostPathOf(*entry).c_str()) != 0 && errno != ENOENT) {
    return Fail(regs, DosErrorOfHost(errno, DosError::FileNotFound));
  }
  std::string name = entry->DosName();
  where.folder->Remove(name);
  where.folder->ForgetAttributes(name);
  Succeed(regs);
}

void FileAttributes(KernelState& k, Registers& regs) {
  switch (regs.al()) {
    case 0x00: return GetAttributes(k, regs);
    case 0x01: return SetAttributes(k, regs);
    default: return Fail(regs, DosError::InvalidFunction);
  }
}

}  // namespace zv::pc::dos
