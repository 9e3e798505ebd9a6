// Files and directories by name on image drives: create, open, delete,
// attributes, rename, make, remove and change directory, free space.
#include <algorithm>

#include "platform/pc/dos/image_calls.h"

namespace zv::pc::dos {
namespace {

constexpr uint16_t BytesPerSector = 512;

// Create, open, delete and attributes come through here, so a name ending in a separator fails
// before the disk is looked at. Rename and the directory calls use LocateOnImage directly and skip
// this check.
DosResult<ImageLocation> LocateName(KernelState& k, const DosPath& path) {
  if (path.ends_in_separator) return DosError::PathNotFound;
  return LocateOnImage(k, path);
}

// Fills the free slot from the directory entry and answers the handle in AX. `index` must already
// be valid in the folder's entries, so a new file is installed only after its entry has been made.
// The open file keeps the folder's cluster and the entry's index rather than a pointer to the
// entry, which is what lets Moved redirect it later.
void Install(KernelState& k, Registers& regs, FreeSlot slot, const ImageLocation& where, size_t index,
             uint8_t open_mode) {
  const fat::Entry& entry = where.folder->entries[index];
  SftFields fields;
  fields.open_mode = open_mode;
  fields.attribute = entry.attributes;
  fields.drive = where.drive->Number();
  fields.name = entry.name;
  fields.stamp = {entry.time, entry.date};
  fields.size = entry.size;
  OpenFile file;
  file.image = std::make_shared<ImageFile>();
  file.image->drive = where.drive;
  file.image->folder = where.folder->cluster;
  file.image->index = index;
  k.handles.Install(slot, fields, std::move(file));
  regs.ax = slot.handle;
  Succeed(regs);
}

// Open files follow their entry to its new place.
void Moved(KernelState& k, uint32_t from_folder, size_t from_index, uint32_t to_folder, size_t to_index) {
  for (uint8_t i = 0; i < SftEntryCount; ++i) {
    OpenFile* file = k.handles.File(i);
    // Slots with no file, or with a file that is not on an image, have no folder and index to
    // compare.
    if (file == nullptr || !file->image) continue;
    // The loop goes on after a match, because one entry can be open in several slots.
    if (file->image->folder == from_folder && file->image->index == from_index) {
      file->image->folder = to_folder;
      file->image->index = to_index;
    }
  }
}

}  // namespace

// Serves both kinds of create: with `replace` an existing file is emptied and reused, without it
// an existing name is an error. Either way the file ends up open for reading and writing, whatever
// attributes it was given.
void ImageCreate(KernelState& k, Registers& regs, const DosPath& path, bool replace) {
  auto where = LocateName(k, path);
  if (!where.Ok()) return Fail(regs, where.Error() == DosError::FileNotFound ? DosError::PathNotFound : where.Error());
  const uint8_t attributes = regs.cl();
  if ((attributes & (attr::Volume | attr::Directory)) != 0) return Fail(regs, DosError::AccessDenied);
  // The slot is looked for before the disk is changed, so a full handle table neither empties an
  // old file nor leaves a new one behind.
  auto slot = k.handles.FindFree();
  if (!slot) return Fail(regs, DosError::TooManyOpenFiles);
  // A file made or emptied here counts as written now.
  const DosStamp now = StampOfClock(k.clock.Now());
  size_t index = 0;
  if (const fat::Entry* entry = where->Entry()) {
    if (!replace) return Fail(regs, DosError::FileExists);
    if (entry->IsDirectory() || (entry->attributes & attr::ReadOnly) != 0) return Fail(regs, DosError::AccessDenied);
    index = *where->index;
    fat::ChainCursor cursor;
    // Cutting to size 0 keeps the entry at its index; the requested attributes and the new stamp
    // are then set on that same entry.
    fat::FatStatus cut = where->volume->Resize(*where->folder, index, 0, cursor);
    if (!cut.Ok()) return Fail(regs, DosErrorOfFat(cut.Error(), DosError::AccessDenied));
    fat::FatStatus set =
        where->volume->Update(*where->folder, index, attributes & attr::Settable, now.time, now.date);
    if (!set.Ok()) return Fail(regs, DosErrorOfFat(set.Error(), DosError::AccessDenied));
  } else {
    auto made = where->volume->Create(*where->folder, where->short_name, attributes & attr::Settable, now.time, now.date);
    if (!made.Ok()) return Fail(regs, DosErrorOfFat(made.Error(), DosError::PathNotFound));
    index = *made;
  }
  Install(k, regs, *slot, *where, index, AccessReadWrite);
  // Install has just bound this handle, so its table index exists. The file is marked as written
  // even if the program never writes a byte, because creating it already changed it.
  const uint8_t sft_index = *k.handles.IndexOf(slot->handle);
  k.handles.MarkWritten(sft_index);
  k.handles.File(sft_index)->image->written = true;
}

// Only the access bits of AL are checked here, but the whole mode byte is stored with the open
// file. A read-only file can still be opened, though for reading alone.
void ImageOpen(KernelState& k, Registers& regs, const DosPath& path) {
  const uint8_t mode = regs.al();
  const uint8_t access = mode & AccessMask;
  if (access > AccessReadWrite) return Fail(regs, DosError::InvalidAccessCode);
  auto where = LocateName(k, path);
  if (!where.Ok()) return Fail(regs, where.Error());
  const fat::Entry* entry = where->Entry();
  if (entry == nullptr) return Fail(regs, DosError::FileNotFound);
  if (entry->IsDirectory()) return Fail(regs, DosError::AccessDenied);
  if (access != AccessRead && (entry->attributes & attr::ReadOnly) != 0) return Fail(regs, DosError::AccessDenied);
  auto slot = k.handles.FindFree();
  if (!slot) return Fail(regs, DosError::TooManyOpenFiles);
  Install(k, regs, *slot, *where, *where->index, mode);
}

void ImageDelete(KernelState& k, Registers& regs, const DosPath& path) {
  auto where = LocateName(k, path);
  if (!where.Ok()) return Fail(regs, where.Error());
  const fat::Entry* entry = where->Entry();
  if (entry == nullptr) return Fail(regs, DosError::FileNotFound);
  if (entry->IsDirectory() || (entry->attributes & attr::ReadOnly) != 0) return Fail(regs, DosError::AccessDenied);
  fat::FatStatus removed = where->volume->Remove(*where->folder, *where->index);
  if (!removed.Ok()) return Fail(regs, DosErrorOfFat(removed.Error(), DosError::FileNotFound));
  Succeed(regs);
}

// AL=0 reads the attributes into CX and AL=1 sets them from CX; higher values are refused before
// the path is looked up.
void ImageAttributes(KernelState& k, Registers& regs, const DosPath& path) {
  if (regs.al() > 1) return Fail(regs, DosError::InvalidFunction);
  auto where = LocateName(k, path);
  if (!where.Ok()) return Fail(regs, where.Error());
  const fat::Entry* entry = where->Entry();
  if (entry == nullptr) return Fail(regs, DosError::FileNotFound);
  if (regs.al() == 0) {
    regs.cx = entry->attributes & (attr::Settable | attr::Directory);
    return Succeed(regs);
  }
  // A directory may be given its own directory bit again, so a program can write back what it
  // read. On a file that bit is refused, since a file cannot be turned into a directory.
  const uint8_t refused = entry->IsDirectory() ? attr::Volume : attr::Volume | attr::Directory;
  if ((regs.cl() & refused) != 0 || regs.ch() != 0) return Fail(regs, DosError::AccessDenied);
  // Only the settable bits come from CL and the others stay as they are on disk: CL=0 on a
  // directory clears its settable bits but leaves it a directory.
  const auto attributes =
      static_cast<uint8_t>((regs.cl() & attr::Settable) | (entry->attributes & ~attr::Settable));
  // The entry's own time and date are handed back, so changing attributes does not change the
  // stamp.
  fat::FatStatus set = where->volume->Update(*where->folder, *where->index, attributes, entry->time, entry->date);
  if (!set.Ok()) return Fail(regs, DosErrorOfFat(set.Error(), DosError::AccessDenied));
  Succeed(regs);
}

// Both paths must lie on the same drive: the source's volume does the move and the drives are not
// compared here. A file may go to another folder, a directory can only change its name within its
// own.
void ImageRename(KernelState& k, Registers& regs, const DosPath& from_path, const DosPath& to_path) {
  auto from = LocateOnImage(k, from_path);
  if (!from.Ok()) return Fail(regs, from.Error());
  if (from->Entry() == nullptr) return Fail(regs, DosError::FileNotFound);
  auto to = LocateOnImage(k, to_path);
  if (!to.Ok()) return Fail(regs, to.Error());
  // Any existing target is refused, so a rename never overwrites an entry.
  if (to->Entry() != nullptr) return Fail(regs, DosError::AccessDenied);
  const bool directory = from->Entry()->IsDirectory();
  if (directory && from->folder != to->folder) return Fail(regs, DosError::AccessDenied);
  auto moved = from->volume->Move(*from->folder, *from->index, *to->folder, to->short_name);
  if (!moved.Ok()) return Fail(regs, DosErrorOfFat(moved.Error(), DosError::FileNotFound));
  // The move gives the entry's new index, which open files need along with the folder's cluster to
  // keep finding it.
  Moved(k, from->folder->cluster, *from->index, to->folder->cluster, *moved);
  Succeed(regs);
}

void ImageMakeDirectory(KernelState& k, Registers& regs, const DosPath& path) {
  auto where = LocateOnImage(k, path);
  if (!where.Ok()) return Fail(regs, where.Error());
  if (where->Entry() != nullptr) return Fail(regs, DosError::AccessDenied);
  const DosStamp now = StampOfClock(k.clock.Now());
  auto made = where->volume->MakeDirectory(*where->folder, where->short_name, now.time, now.date);
  if (!made.Ok()) return Fail(regs, DosErrorOfFat(made.Error(), DosError::PathNotFound));
  Succeed(regs);
}

void ImageRemoveDirectory(KernelState& k, Registers& regs, const DosPath& path) {
  auto where = LocateOnImage(k, path);
  if (!where.Ok()) return Fail(regs, where.Error());
  const fat::Entry* entry = where->Entry();
  if (entry == nullptr || !entry->IsDirectory()) return Fail(regs, DosError::PathNotFound);
  const auto& current = k.current_directories[path.drive];
  const auto& removed = path.components;
  // Refuses the drive's current directory and each directory above it. With GAMES\SAVE current,
  // removing GAMES matches its one component and fails; with GAMES current, removing GAMES\SAVE
  // passes, as 1 is less than 2. The size test also keeps std::equal from reading past the shorter
  // path.
  if (current.size() >= removed.size() && std::equal(removed.begin(), removed.end(), current.begin())) {
    return Fail(regs, DosError::RemoveCurrentDirectory);
  }
  fat::FatStatus gone = where->volume->Remove(*where->folder, *where->index);
  if (!gone.Ok()) return Fail(regs, DosErrorOfFat(gone.Error(), DosError::PathNotFound));
  Succeed(regs);
}

// The caller must have made sure that the path is on an image drive, as the pointer is used
// unchecked. The directory is stored only once its folder is found, so a failed call leaves the
// old one in place; the current drive does not change.
void ImageChangeDirectory(KernelState& k, Registers& regs, const DosPath& path) {
  ImageDrive* drive = k.ImageDriveOf(path.drive);
  if (!drive->Folder(path.components).Ok()) return Fail(regs, DosError::PathNotFound);
  k.current_directories[path.drive] = path.components;
  Succeed(regs);
}

// Counts as DOS gives them in 16 bits: a FAT32 volume's shows no more than
// that, as Windows 9x's DOS reports it to old programs.
void ImageFreeSpace(KernelState&, Registers& regs, ImageDrive& drive) {
  auto volume = drive.Volume();
  if (!volume.Ok()) {
    // Failure is told by FFFFh in AX alone, not through Fail.
    regs.ax = 0xFFFF;
    return;
  }
  auto free = (*volume)->FreeClusters();
  const fat::VolumeLayout& layout = (*volume)->Layout();
  regs.ax = static_cast<uint16_t>(layout.sectors_per_cluster);
  // A failed count is shown as no free space. The limit comes before the cast: 70000 free clusters
  // give 65535, where a bare cast would wrap to 4464.
  regs.bx = static_cast<uint16_t>(std::min<uint32_t>(free.Ok() ? *free : 0, 0xFFFF));
  regs.cx = BytesPerSector;
  regs.dx = static_cast<uint16_t>(std::min<uint32_t>(layout.clusters, 0xFFFF));
}

}  // namespace zv::pc::dos
