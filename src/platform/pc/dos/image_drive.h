// A DOS drive on a FAT file system of a BIOS disk: a partition of a hard
// disk or a whole diskette, mounted at its first use and read and written
// through int 13h. Its folders are the volume's directories; DOS walks
// them by name from the root.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fat/fat_volume.h"
#include "platform/pc/dos/bios_sectors.h"
#include "platform/pc/dos/dos_errors.h"

namespace zv::pc::dos {

// A FAT error as a DOS call returns it; `missing` stands for NotFound.
DosError DosErrorOfFat(fat::FatError error, DosError missing);

class ImageDrive {
 public:
  // `partition`: 1-4 the MBR's slots, 5 on the logical drives, 0 the
  // whole disk.
  ImageDrive(int number, const Int13Call& int13, GuestMemory& memory, uint8_t bios_drive, int partition);
  ~ImageDrive();

  int Number() const { return number_; }
  // The volume, mounted on first use. A partition that is missing, of no
  // FAT type, or whose boot record DOS would not mount gives
  // GeneralFailure, as an unformatted drive does; it is tried again at
  // the next call.
  DosResult<fat::Volume*> Volume();
  // The directory `components` names from the root; PathNotFound when a
  // component is missing or no directory.
  DosResult<fat::Directory*> Folder(std::span<const std::string> components);
  // Directories by the small id a search keeps in the DTA.
  uint32_t IdOf(const fat::Directory& dir);
  DosResult<fat::Directory*> FolderById(uint32_t id);
  // Writes the FAT and directory sectors a call changed, as DOS does
  // before it returns; false when the disk refused them.
  bool Commit();
  // Writes what the volume keeps waiting (attribute changes).
  void Flush();

 private:
  int number_;
  BiosSectors sectors_;
  int partition_;
  std::unique_ptr<fat::Volume> volume_;
  std::vector<uint32_t> keys_;                 // id -> directory key
  std::unordered_map<uint32_t, uint32_t> ids_;  // directory key -> id
};

}  // namespace zv::pc::dos
