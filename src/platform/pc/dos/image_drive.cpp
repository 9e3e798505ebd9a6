/*
 * Turns a FAT file system reached through BIOS sectors into the folders that DOS calls ask for.
 * Both folder lookups go through Volume(), which mounts on first use and hands back the same
 * object from then on. Folder() walks names from the root, while IdOf() and FolderById() trade
 * directory keys for small numbers and back. Changes are made on the volume itself and reach the
 * disk through Commit() or Flush().
 */
#include "platform/pc/dos/image_drive.h"

#include "platform/fat/partition_table.h"
#include "platform/pc/dos/dos_layout.h"

namespace zv::pc::dos {

DosError DosErrorOfFat(fat::FatError error, DosError missing) {
  switch (error) {
    case fat::FatError::None: return DosError::None;
    case fat::FatError::ReadFailed: return DosError::ReadFault;
    case fat::FatError::WriteFailed: return DosError::WriteFault;
    case fat::FatError::Damaged: return DosError::GeneralFailure;
    case fat::FatError::NotFound: return missing;
    case fat::FatError::Exists:
    case fat::FatError::NotEmpty:
    case fat::FatError::DirectoryFull:
    case fat::FatError::DiskFull: return DosError::AccessDenied;
  }
  return DosError::GeneralFailure;
}

ImageDrive::ImageDrive(int number, const Int13Call& int13, GuestMemory& memory, uint8_t bios_drive, int partition)
    : number_(number), sectors_(int13, memory, bios_drive), partition_(partition) {}

ImageDrive::~ImageDrive() = default;

DosResult<fat::Volume*> ImageDrive::Volume() {
  if (volume_) return volume_.get();
  uint64_t first = 0;
  uint64_t count = 0;
  // Partition 0 skips the table and mounts with first and count both left at 0.
  if (partition_ != 0) {
    bool found = false;
    for (const fat::Partition& p : fat::ListPartitions(sectors_)) {
      if (p.number != partition_) continue;
      if (!fat::IsFatPartitionType(p.type)) return DosError::GeneralFailure;
      first = p.first_sector;
      count = p.sectors;
      found = true;
    }
    if (!found) return DosError::GeneralFailure;
  }
  auto mounted = fat::Volume::Mount(sectors_, first, count);
  if (!mounted.Ok()) return DosErrorOfFat(mounted.Error(), DosError::GeneralFailure);
  volume_ = std::move(*mounted);
  return volume_.get();
}

DosResult<fat::Directory*> ImageDrive::Folder(std::span<const std::string> components) {
  auto volume = Volume();
  if (!volume.Ok()) return volume.Error();
  auto dir = (*volume)->OpenDirectory((*volume)->RootKey());
  for (const std::string& component : components) {
    // A failed open ends the walk; the error is translated once, after the loop, with NotFound
    // becoming PathNotFound.
    if (!dir.Ok()) break;
    const fat::Entry* entry = (*dir)->Find(fat::ShortNameOf(component));
    if (entry == nullptr || !entry->IsDirectory()) return DosError::PathNotFound;
    dir = (*volume)->OpenSubdirectory(*entry);
  }
  if (!dir.Ok()) return DosErrorOfFat(dir.Error(), DosError::PathNotFound);
  return *dir;
}

uint32_t ImageDrive::IdOf(const fat::Directory& dir) {
  if (auto it = ids_.find(dir.cluster); it != ids_.end()) return it->second;
  // The id is the key's index in keys_, which only grows, so ids stay valid: the first directory
  // gets 0, the next 1, and the first asked again still 0.
  const auto id = static_cast<uint32_t>(keys_.size());
  keys_.push_back(dir.cluster);
  ids_.emplace(dir.cluster, id);
  return id;
}

DosResult<fat::Directory*> ImageDrive::FolderById(uint32_t id) {
  if (id >= keys_.size()) return DosError::NoMoreFiles;
  auto volume = Volume();
  if (!volume.Ok()) return volume.Error();
  auto dir = (*volume)->OpenDirectory(keys_[id]);
  if (!dir.Ok()) return DosError::NoMoreFiles;
  return *dir;
}

// A drive not yet mounted has nothing to write and counts as success, so CallOnImageDrive can
// commit every drive after each call.
bool ImageDrive::Commit() { return !volume_ || volume_->Commit().Ok(); }

void ImageDrive::Flush() {
  if (volume_) volume_->Flush();
}

}  // namespace zv::pc::dos
