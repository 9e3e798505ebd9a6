// A hard-disk image a user brings along, looked at before a machine is
// made around it: its geometry, and the FAT partition that becomes C:.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zv::machine {

struct UserDisk {
  std::filesystem::path image;   // absolute
  uint16_t heads = 16;
  uint16_t sectors_per_track = 63;
  int partition = 1;             // as [drives] takes it; 0 = no partition table
  std::string fat_name;          // "FAT16" ...
  // The folders whose executables FILES.DAT protects, those of C:\, DOS,
  // WINDOWS and WINDOWS\COMMAND that are on the disk.
  std::vector<std::string> folders;
};

// Throws MachineError naming the image when it cannot be read, is a
// container format other than raw (with the command that converts it), or
// holds no FAT file system DOS could mount.
UserDisk ExamineUserDisk(const std::filesystem::path& image);

// The machine.toml of a machine on `disk`: its C: the disk's FAT partition,
// the program on a host-folder drive Z: of its own.
std::string UserDiskMachineToml(const UserDisk& disk);
// The mask list of such a machine.
std::string UserDiskFilesDat(const UserDisk& disk);

}  // namespace zv::machine
