// What a disk image holds, judged from its size and its first sector: a
// hard disk (a partition table), a diskette (a standard size, or a
// parameter block that fits the image), a lone boot sector, or none of
// these. Pure functions over bytes, so that any input can be thrown at them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zv::scan {

inline constexpr std::size_t SectorSize = 512;

enum class ImageKind { HardDisk, Diskette, BootSector, None };

// "hard-disk", "diskette", "boot-sector", "none" (the records' spelling).
std::string_view KindName(ImageKind kind);
// "hard disk", "diskette", "boot sector", "none" (for people).
std::string_view KindText(ImageKind kind);

// One of the four primary entries of a master boot record, as stored.
struct PrimaryPartition {
  int number = 0;  // 1 to 4, the entry's place in the table
  uint8_t status = 0;  // 80h active, 00h not
  uint8_t type = 0;
  uint8_t start_head = 0;
  uint8_t start_sector = 0;  // bits 0-5; bits 6-7 are cylinder bits 8-9
  uint8_t end_head = 0;
  uint8_t end_sector = 0;
  uint32_t first_lba = 0;
  uint32_t sector_count = 0;

  bool Active() const { return status == 0x80; }
};

// The entries in use (a type other than 0 and at least one sector), in
// table order. Reads the 64 bytes at 1BEh whatever else the sector holds.
std::vector<PrimaryPartition> WalkPartitions(std::span<const uint8_t, SectorSize> sector);

// A table a partitioning tool could have written for a disk of
// `disk_sectors`: the 55h AAh mark, every status 00h or 80h, at least one
// entry in use, none starting at sector 0 or past the image's end.
bool PlausiblePartitionTable(std::span<const uint8_t, SectorSize> sector, uint64_t disk_sectors);

// The sectors a FAT parameter block says its volume has (the 16-bit count,
// or the 32-bit one when that is 0); any sector's bytes at those places.
uint64_t ParameterBlockSectors(std::span<const uint8_t, SectorSize> sector);

// A FAT parameter block that describes an image of `image_bytes`.
bool PlausibleParameterBlock(std::span<const uint8_t, SectorSize> sector, uint64_t image_bytes);

ImageKind DetectKind(uint64_t image_bytes, std::span<const uint8_t, SectorSize> first_sector);

// The sectors a track had on the BIOS that partitioned the disk, read from
// the table's end addresses (partitions end on a cylinder's last sector);
// 63, what nearly every BIOS of the time translated to, when they say
// nothing. Cylinder 0, head 1, sector 1 is the sector at this LBA.
uint16_t SectorsPerTrack(std::span<const PrimaryPartition> partitions);

}  // namespace zv::scan
