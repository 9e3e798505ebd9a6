// The system sectors a new machine is made with: a master boot record that
// starts the active partition, and a FAT boot sector for that partition or
// for a diskette. All of it is this program's own boot code, in assembly
// under boot_code/, written so that the program itself judges the sectors
// clean and standard.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/sector_bytes.h"

namespace zv::machine {

struct DiskGeometry {
  uint16_t cylinders = 0;
  uint16_t heads = 0;
  uint16_t sectors_per_track = 0;

  constexpr uint32_t TotalSectors() const { return uint32_t{cylinders} * heads * sectors_per_track; }
};

// A cylinder/head/sector address as a partition entry and int 13h CX/DH pack
// it: head, then sector (bits 0-5) with cylinder bits 8-9 (bits 6-7), then
// cylinder bits 0-7. Addresses past cylinder 1023 are written as the largest
// one, as every partitioning tool does.
struct PackedChs {
  uint8_t head = 0;
  uint8_t sector_and_cylinder_high = 0;
  uint8_t cylinder_low = 0;
};
PackedChs PackChs(const DiskGeometry& geometry, uint32_t lba);

struct PartitionEntry {
  bool active = false;
  uint8_t type = 0;
  uint32_t first_lba = 0;
  uint32_t sector_count = 0;
};

// Our boot loader with `partition` as the first of four table entries: it
// starts the active partition's boot record, read through the int 13h
// extensions when the BIOS has them, by cylinder, head and sector if not.
Sector MakeMasterBootRecord(const DiskGeometry& geometry, const PartitionEntry& partition);

// The fields of a FAT boot sector, from the jump to the file system type,
// and the two system files its boot program looks for.
struct FatBootParameters {
  std::string oem_name;  // 8 characters
  uint16_t bytes_per_sector = 512;
  uint8_t sectors_per_cluster = 1;
  uint16_t reserved_sectors = 1;
  uint8_t fat_count = 2;
  uint16_t root_entries = 0;
  uint16_t total_sectors = 0;  // 0 when the large count holds it
  uint8_t media = 0;
  uint16_t sectors_per_fat = 0;
  uint16_t sectors_per_track = 0;
  uint16_t heads = 0;
  uint32_t hidden_sectors = 0;
  uint32_t large_total_sectors = 0;
  uint8_t drive_number = 0;
  uint32_t volume_serial = 0;
  std::string volume_label;  // 11 characters
  std::string file_system;   // 8 characters
  std::string first_system_file;   // 11 characters, directory form ("IO      SYS")
  std::string second_system_file;  // 11 characters

  uint32_t TotalSectors() const { return total_sectors != 0 ? total_sectors : large_total_sectors; }
  uint32_t FirstRootSector() const { return reserved_sectors + uint32_t{fat_count} * sectors_per_fat; }
  uint32_t RootSectors() const { return (uint32_t{root_entries} * 32 + bytes_per_sector - 1) / bytes_per_sector; }
  uint32_t FirstDataSector() const { return FirstRootSector() + RootSectors(); }
  uint32_t ClusterCount() const { return (TotalSectors() - FirstDataSector()) / sectors_per_cluster; }
};

// The boot sector with those fields and our boot program: it loads the
// first system file when both stand first in the root directory, and
// otherwise asks for another disk, waits for a key and restarts through
// int 19h.
Sector MakeFatBootSector(const FatBootParameters& parameters);

// A formatted 1.44 MB diskette without a system.
FatBootParameters StandardDisketteParameters();

// A FAT16 partition of `sector_count` sectors that starts at `first_lba` of
// a hard disk with this geometry, laid out as FORMAT would.
FatBootParameters Fat16PartitionParameters(const DiskGeometry& geometry, uint32_t first_lba,
                                           uint32_t sector_count);

}  // namespace zv::machine
