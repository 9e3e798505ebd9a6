// The parameter blocks of the two volumes a new machine gets.
#include "platform/machine/boot_sectors.h"

namespace zv::machine {
namespace {

constexpr uint16_t SectorBytes = 512;
constexpr uint16_t HardDiskRootEntries = 512;

// Cluster sizes FORMAT picks for FAT16 by partition size, so the volume
// looks like one DOS made.
uint8_t Fat16SectorsPerCluster(uint32_t sector_count) {
  if (sector_count <= 32680) return 2;
  if (sector_count <= 262144) return 4;
  if (sector_count <= 524288) return 8;
  if (sector_count <= 1048576) return 16;
  if (sector_count <= 2097152) return 32;
  return 64;
}

// The FAT must hold an entry for every cluster plus the two reserved ones,
// and the FATs take room from the clusters: grow the FAT until it fits.
uint16_t Fat16SectorsPerFat(const FatBootParameters& p) {
  uint32_t per_fat = 1;
  for (;;) {
    const uint32_t data = p.TotalSectors() - p.reserved_sectors - p.RootSectors() - p.fat_count * per_fat;
    const uint32_t clusters = data / p.sectors_per_cluster;
    const uint32_t needed = ((clusters + 2) * 2 + SectorBytes - 1) / SectorBytes;
    if (needed <= per_fat) return static_cast<uint16_t>(per_fat);
    per_fat = needed;
  }
}

}  // namespace

FatBootParameters StandardDisketteParameters() {
  FatBootParameters p;
  p.oem_name = "IBM  5.0";
  p.bytes_per_sector = SectorBytes;
  p.sectors_per_cluster = 1;
  p.reserved_sectors = 1;
  p.fat_count = 2;
  p.root_entries = 224;
  p.total_sectors = 2880;
  p.media = 0xF0;
  p.sectors_per_fat = 9;
  p.sectors_per_track = 18;
  p.heads = 2;
  p.hidden_sectors = 0;
  p.large_total_sectors = 0;
  p.drive_number = 0x00;
  p.volume_serial = 0x391F14FE;
  p.volume_label = "NO NAME    ";
  p.file_system = "FAT12   ";
  p.first_system_file = "IBMBIO  COM";
  p.second_system_file = "IBMDOS  COM";
  return p;
}

FatBootParameters Fat16PartitionParameters(const DiskGeometry& geometry, uint32_t first_lba,
                                           uint32_t sector_count) {
  FatBootParameters p;
  p.oem_name = "MSDOS5.0";
  p.bytes_per_sector = SectorBytes;
  p.sectors_per_cluster = Fat16SectorsPerCluster(sector_count);
  p.reserved_sectors = 1;
  p.fat_count = 2;
  p.root_entries = HardDiskRootEntries;
  p.total_sectors = sector_count < 0x10000 ? static_cast<uint16_t>(sector_count) : 0;
  p.large_total_sectors = sector_count < 0x10000 ? 0 : sector_count;
  p.media = 0xF8;
  p.sectors_per_track = geometry.sectors_per_track;
  p.heads = geometry.heads;
  p.hidden_sectors = first_lba;
  p.drive_number = 0x80;
  p.volume_serial = 0x1C42E7A5;
  p.volume_label = "ZELVANIC   ";
  p.file_system = "FAT16   ";
  p.first_system_file = "IO      SYS";
  p.second_system_file = "MSDOS   SYS";
  p.sectors_per_fat = Fat16SectorsPerFat(p);
  return p;
}

}  // namespace zv::machine
