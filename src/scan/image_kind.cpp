/*
 * Tells a hard disk, a diskette and a lone boot sector apart from the image's size and first
 * sector. DetectKind tries exact sizes first, then the partition table, then the parameter block,
 * and each content test needs several fields to agree, since arbitrary bytes can match one by
 * chance. WalkPartitions and SectorsPerTrack then give the table's entries and the track length
 * they imply. Nothing here reads beyond the sector it is handed.
 */
#include "scan/image_kind.h"

#include <bit>

#include "platform/machine/diskette_formats.h"
#include "platform/machine/sector_bytes.h"

namespace zv::scan {
namespace {

using machine::GetDword;
using machine::GetWord;

// Four entries of 16 bytes from 0x1BE end at 0x1FE, just where the boot mark starts;
// PlausiblePartitionTable's loop relies on that to stop.
constexpr std::size_t PartitionTableAt = 0x1BE;
constexpr std::size_t PartitionEntryBytes = 16;
constexpr std::size_t BootMarkAt = 0x1FE;

// Entry fields.
constexpr std::size_t EntryStatus = 0;
constexpr std::size_t EntryStartHead = 1;
constexpr std::size_t EntryStartSector = 2;
constexpr std::size_t EntryType = 4;
constexpr std::size_t EntryEndHead = 5;
constexpr std::size_t EntryEndSector = 6;
constexpr std::size_t EntryFirstLba = 8;
constexpr std::size_t EntrySectorCount = 12;

// Parameter block fields.
constexpr std::size_t BpbBytesPerSector = 0x0B;
constexpr std::size_t BpbSectorsPerCluster = 0x0D;
constexpr std::size_t BpbReservedSectors = 0x0E;
constexpr std::size_t BpbFatCount = 0x10;
constexpr std::size_t BpbRootEntries = 0x11;
constexpr std::size_t BpbTotalSectors = 0x13;
constexpr std::size_t BpbMedia = 0x15;
constexpr std::size_t BpbSectorsPerFat = 0x16;
constexpr std::size_t BpbSectorsPerTrack = 0x18;
constexpr std::size_t BpbHeads = 0x1A;
constexpr std::size_t BpbLargeTotalSectors = 0x20;

constexpr uint16_t DefaultSectorsPerTrack = 63;

bool HasBootMark(std::span<const uint8_t, SectorSize> sector) {
  return sector[BootMarkAt] == 0x55 && sector[BootMarkAt + 1] == 0xAA;
}

// Accepts a short jump followed by a NOP, or a near jump. The distance jumped is not checked.
bool JumpsOverParameterBlock(std::span<const uint8_t, SectorSize> sector) {
  return (sector[0] == 0xEB && sector[2] == 0x90) || sector[0] == 0xE9;
}

}  // namespace

std::string_view KindName(ImageKind kind) {
  switch (kind) {
    case ImageKind::HardDisk: return "hard-disk";
    case ImageKind::Diskette: return "diskette";
    case ImageKind::BootSector: return "boot-sector";
    case ImageKind::None: return "none";
  }
  return "none";
}

std::string_view KindText(ImageKind kind) {
  switch (kind) {
    case ImageKind::HardDisk: return "hard disk";
    case ImageKind::Diskette: return "diskette";
    case ImageKind::BootSector: return "boot sector";
    case ImageKind::None: return "none";
  }
  return "none";
}

// Does not check the boot mark or whether the entries make sense; PlausiblePartitionTable does
// that. A partition keeps its place in the table as its number, so when entries 1 and 3 are in use
// the result holds numbers 1 and 3, not 1 and 2.
std::vector<PrimaryPartition> WalkPartitions(std::span<const uint8_t, SectorSize> sector) {
  std::vector<PrimaryPartition> partitions;
  for (int number = 1; number <= 4; ++number) {
    const auto entry = sector.subspan(PartitionTableAt + PartitionEntryBytes * (number - 1), PartitionEntryBytes);
    PrimaryPartition partition;
    partition.number = number;
    partition.status = entry[EntryStatus];
    partition.start_head = entry[EntryStartHead];
    partition.start_sector = entry[EntryStartSector];
    partition.type = entry[EntryType];
    partition.end_head = entry[EntryEndHead];
    partition.end_sector = entry[EntryEndSector];
    partition.first_lba = GetDword(entry, EntryFirstLba);
    partition.sector_count = GetDword(entry, EntrySectorCount);
    // An entry counts as unused when either its type or its length is zero.
    if (partition.type != 0 && partition.sector_count != 0) partitions.push_back(partition);
  }
  return partitions;
}

bool PlausiblePartitionTable(std::span<const uint8_t, SectorSize> sector, uint64_t disk_sectors) {
  if (!HasBootMark(sector)) return false;
  // Looks at all four status bytes, those of unused entries too, because boot code or data lying
  // where a table would be seldom has 0x00 or 0x80 in all four places.
  for (std::size_t at = PartitionTableAt; at < BootMarkAt; at += PartitionEntryBytes) {
    if (sector[at + EntryStatus] != 0x00 && sector[at + EntryStatus] != 0x80) return false;
  }
  const auto partitions = WalkPartitions(sector);
  if (partitions.empty()) return false;
  for (const PrimaryPartition& partition : partitions) {
    // Images are often cut short after the last used sector, so only a
    // partition that starts beyond the file rules the table out.
    if (partition.first_lba == 0 || partition.first_lba >= disk_sectors) return false;
  }
  return true;
}

// The 16-bit count is zero when the volume is too large for it, and the 32-bit field then holds
// the count. Zero from both means no size is given, which PlausibleParameterBlock refuses.
uint64_t ParameterBlockSectors(std::span<const uint8_t, SectorSize> sector) {
  const uint16_t total = GetWord(sector, BpbTotalSectors);
  return total != 0 ? total : GetDword(sector, BpbLargeTotalSectors);
}

bool PlausibleParameterBlock(std::span<const uint8_t, SectorSize> sector, uint64_t image_bytes) {
  if (!JumpsOverParameterBlock(sector)) return false;
  if (GetWord(sector, BpbBytesPerSector) != SectorSize) return false;
  const uint8_t per_cluster = sector[BpbSectorsPerCluster];
  if (per_cluster == 0 || !std::has_single_bit(per_cluster)) return false;
  if (GetWord(sector, BpbReservedSectors) == 0) return false;
  const uint8_t fats = sector[BpbFatCount];
  if (fats < 1 || fats > 2) return false;
  if (GetWord(sector, BpbRootEntries) == 0) return false;  // FAT12/16 only: a diskette's
  const uint8_t media = sector[BpbMedia];
  // Leaves 0xF0 and 0xF8 to 0xFF, the media bytes that FAT defines.
  if (media != 0xF0 && media < 0xF8) return false;
  if (GetWord(sector, BpbSectorsPerFat) == 0) return false;
  const uint16_t per_track = GetWord(sector, BpbSectorsPerTrack);
  const uint16_t heads = GetWord(sector, BpbHeads);
  if (per_track == 0 || per_track > 63 || heads == 0 || heads > 255) return false;
  const uint64_t total = ParameterBlockSectors(sector);
  // The block must describe the image: a whole volume, or one cut after
  // its last used sector.
  return total != 0 && total * SectorSize >= image_bytes / 2 && total * SectorSize <= image_bytes * 2;
}

// The order decides: an image of an exact diskette size is a diskette even if its first sector
// would pass as a partition table, and the table is tried before the parameter block. The sector's
// content plays no part for images of 512 bytes or fewer.
ImageKind DetectKind(uint64_t image_bytes, std::span<const uint8_t, SectorSize> first_sector) {
  if (image_bytes < SectorSize) return ImageKind::None;
  if (image_bytes == SectorSize) return ImageKind::BootSector;
  if (machine::FindDisketteFormat(image_bytes)) return ImageKind::Diskette;
  // Rounds down, so a partial sector at the end does not count as one where a partition may start.
  const uint64_t sectors = image_bytes / SectorSize;
  if (PlausiblePartitionTable(first_sector, sectors)) return ImageKind::HardDisk;
  if (PlausibleParameterBlock(first_sector, image_bytes)) return ImageKind::Diskette;
  return ImageKind::None;
}

// Sectors on a track count from 1 and partitions customarily end on a track's last sector, so the
// end sector gives the track's length. The first entry with a nonzero one decides; with none, or
// no partitions, the default stands.
uint16_t SectorsPerTrack(std::span<const PrimaryPartition> partitions) {
  for (const PrimaryPartition& partition : partitions) {
    // The upper two bits belong to the cylinder: 0x51 gives sector 17, and 0xBF gives 63.
    const uint16_t sector = partition.end_sector & 0x3F;
    if (sector != 0) return sector;
  }
  return DefaultSectorsPerTrack;
}

}  // namespace zv::scan
