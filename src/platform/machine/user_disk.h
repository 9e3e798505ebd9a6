// A hard-disk image a user brings along, looked at before a machine is
// made around it: its geometry, and the FAT partition that becomes C:.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/fat/sector_device.h"
#include <vector>

namespace zv::machine {

struct UserDisk {
  std::filesystem::path image;   // absolute
  std::string format = "raw";    // machine.toml's `format`: what its content said when the machine was made
  uint16_t heads = 16;
  uint16_t sectors_per_track = 63;
  int partition = 1;             // as [drives] takes it; 0 = no partition table
  std::string fat_name;          // "FAT16" ...
  // The folders whose executables FILES.DAT protects, those of C:\, DOS,
  // WINDOWS and WINDOWS\COMMAND that are on the disk.
  std::vector<std::string> folders;
};

// The disk `image` (absolute) of `sectors`, read through `disk`. Throws
// MachineError naming the image when it holds no FAT file system DOS could
// mount. The geometry comes from the ends of the partitions in the table,
// else from the size.
UserDisk ExamineUserDisk(const std::filesystem::path& image, fat::SectorDevice& disk, uint64_t sectors);

// The machine.toml of a machine on `disk`: its C: the disk's FAT partition,
// the program on a host-folder drive Z: of its own.
std::string UserDiskMachineToml(const UserDisk& disk);
// The mask list of such a machine.
std::string UserDiskFilesDat(const UserDisk& disk);

}  // namespace zv::machine
