#include "platform/fat/boot_parameters.h"

#include <algorithm>

#include "platform/fat/sector_device.h"

namespace zv::fat {
namespace {

// Offsets in the boot record.
namespace bpb {
constexpr size_t BytesPerSector = 0x0B;    // word
constexpr size_t SectorsPerCluster = 0x0D; // byte
constexpr size_t ReservedSectors = 0x0E;   // word
constexpr size_t FatCount = 0x10;          // byte
constexpr size_t RootEntries = 0x11;       // word
constexpr size_t TotalSectors16 = 0x13;    // word
constexpr size_t FatSectors16 = 0x16;      // word
constexpr size_t TotalSectors32 = 0x20;    // dword
constexpr size_t FatSectors32 = 0x24;      // dword, FAT32
constexpr size_t ExtendedFlags = 0x28;     // word, FAT32: bit 7 = one FAT active, bits 0-3 which
constexpr size_t RootCluster = 0x2C;       // dword, FAT32
constexpr size_t FsInfoSector = 0x30;      // word, FAT32
}  // namespace bpb

constexpr uint32_t MostFat12Clusters = 4084;
constexpr uint32_t MostFat16Clusters = 65524;
constexpr uint32_t MostFat32Clusters = 0x0FFFFFF5;
constexpr uint32_t DirectoryEntryBytes = 32;

uint32_t Word(std::span<const uint8_t> s, size_t at) { return uint32_t{s[at]} | uint32_t{s[at + 1]} << 8; }
uint32_t Dword(std::span<const uint8_t> s, size_t at) { return Word(s, at) | Word(s, at + 2) << 16; }

}  // namespace

std::optional<VolumeLayout> ReadBootParameters(std::span<const uint8_t> boot, uint64_t partition_sectors) {
  if (boot.size() < SectorBytes) return std::nullopt;
  VolumeLayout v;
  if (Word(boot, bpb::BytesPerSector) != SectorBytes) return std::nullopt;
  v.sectors_per_cluster = boot[bpb::SectorsPerCluster];
  if (v.sectors_per_cluster == 0 || (v.sectors_per_cluster & (v.sectors_per_cluster - 1)) != 0) return std::nullopt;
  v.reserved_sectors = Word(boot, bpb::ReservedSectors);
  v.fat_count = boot[bpb::FatCount];
  v.root_entries = Word(boot, bpb::RootEntries);
  if (v.reserved_sectors == 0 || v.fat_count == 0) return std::nullopt;

  uint64_t total = Word(boot, bpb::TotalSectors16);
  if (total == 0) total = Dword(boot, bpb::TotalSectors32);
  const uint32_t fat16_sectors = Word(boot, bpb::FatSectors16);
  v.fat_sectors = fat16_sectors != 0 ? fat16_sectors : Dword(boot, bpb::FatSectors32);
  if (v.fat_sectors == 0 || total == 0) return std::nullopt;
  if (partition_sectors != 0) total = std::min(total, partition_sectors);
  v.sectors = total;

  const uint32_t root_sectors = (v.root_entries * DirectoryEntryBytes + SectorBytes - 1) / SectorBytes;
  const uint64_t root_sector = v.reserved_sectors + uint64_t{v.fat_count} * v.fat_sectors;
  const uint64_t data_sector = root_sector + root_sectors;
  if (data_sector >= total) return std::nullopt;
  v.root_sector = static_cast<uint32_t>(root_sector);
  v.data_sector = static_cast<uint32_t>(data_sector);
  const uint64_t clusters = (total - data_sector) / v.sectors_per_cluster;
  if (clusters == 0) return std::nullopt;

  if (clusters <= MostFat12Clusters) {
    v.type = FatType::Fat12;
  } else if (clusters <= MostFat16Clusters) {
    v.type = FatType::Fat16;
  } else {
    v.type = FatType::Fat32;
  }
  if (v.type == FatType::Fat32) {
    // A FAT32 boot record has its root in a cluster and its FAT size in
    // the long field; anything else is a FAT16 record with a bad size.
    if (fat16_sectors != 0 || v.root_entries != 0 || clusters > MostFat32Clusters) return std::nullopt;
    v.root_cluster = Dword(boot, bpb::RootCluster);
    const uint32_t flags = Word(boot, bpb::ExtendedFlags);
    v.mirrored = (flags & 0x80) == 0;
    v.active_fat = v.mirrored ? 0 : flags & 0x0F;
    if (v.active_fat >= v.fat_count) return std::nullopt;
    const uint32_t fsinfo = Word(boot, bpb::FsInfoSector);
    v.fsinfo_sector = fsinfo != 0 && fsinfo != 0xFFFF && fsinfo < v.reserved_sectors ? fsinfo : 0;
  } else if (v.root_entries == 0) {
    return std::nullopt;
  }
  v.clusters = static_cast<uint32_t>(clusters);

  // The FAT must have an entry for every cluster; a FAT too short for the
  // volume means fewer usable clusters, as DOS would have it.
  const uint64_t entry_bits = v.type == FatType::Fat12 ? 12 : v.type == FatType::Fat16 ? 16 : 32;
  const uint64_t entries = uint64_t{v.fat_sectors} * SectorBytes * 8 / entry_bits;
  if (entries < 3) return std::nullopt;
  if (entries - 2 < v.clusters) v.clusters = static_cast<uint32_t>(entries - 2);
  if (v.type == FatType::Fat32 && (v.root_cluster < 2 || v.root_cluster > v.LastCluster())) return std::nullopt;
  return v;
}

}  // namespace zv::fat
