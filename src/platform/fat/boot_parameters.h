// The BIOS parameter block of a FAT boot record, and the layout of the
// volume that follows from it: where the FATs, the root directory and the
// data area lie, how many clusters there are and so which FAT it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zv::fat {

enum class FatType { Fat12, Fat16, Fat32 };

struct VolumeLayout {
  FatType type = FatType::Fat16;
  uint32_t sectors_per_cluster = 1;
  uint32_t reserved_sectors = 1;
  uint32_t fat_count = 2;
  uint32_t fat_sectors = 0;       // one copy
  uint32_t root_entries = 0;      // FAT12/16: the fixed root directory's slots
  uint32_t root_sector = 0;       // FAT12/16: its first sector
  uint32_t data_sector = 0;       // cluster 2 starts here
  uint32_t clusters = 0;          // data clusters: 2 .. clusters + 1
  uint32_t root_cluster = 0;      // FAT32: the root directory's first cluster
  uint32_t fsinfo_sector = 0;     // FAT32: 0 when there is none
  bool mirrored = true;           // every FAT copy is written
  uint32_t active_fat = 0;        // the one read, and the only one written when not mirrored
  uint64_t sectors = 0;           // the volume's size, never beyond its partition

  uint32_t ClusterBytes() const { return sectors_per_cluster * 512; }
  uint32_t LastCluster() const { return clusters + 1; }
  uint64_t ClusterSector(uint32_t cluster) const {
    return data_sector + uint64_t{cluster - 2} * sectors_per_cluster;
  }
};

// nullopt for a sector that is no FAT boot record DOS would mount: a sector
// size other than 512, a cluster size that is no power of two, no FAT, a
// layout that does not fit in `partition_sectors` (0 = size unknown), or
// too few sectors in the FATs for the clusters they must hold.
std::optional<VolumeLayout> ReadBootParameters(std::span<const uint8_t> boot, uint64_t partition_sectors);

}  // namespace zv::fat
