/*
 * Reads the disk's first sector and decodes its four slots, then walks the chain that the first
 * extended slot among them starts. Both stages share one sector buffer, so a record's two slots
 * are decoded before the next read overwrites them. IsExtendedPartitionType separates containers
 * from partitions here; FAT and other types are listed alike, and IsFatPartitionType is left to
 * the caller.
 */
#include "platform/fat/partition_table.h"

#include <array>
#include <optional>
#include <set>

namespace zv::fat {
namespace {

// One 16-byte slot of a partition table.
constexpr uint32_t TableOffset = 0x1BE;
constexpr uint32_t SlotBytes = 16;
constexpr uint32_t SlotType = 0x04;
constexpr uint32_t SlotFirst = 0x08;  // dword: first sector, relative
constexpr uint32_t SlotCount = 0x0C;  // dword: sectors
constexpr uint32_t MarkOffset = 0x1FE;
constexpr size_t MostLogicalDrives = 64;

// Built byte by byte, low byte first, because the slot fields are not dword-aligned: the first
// slot's start sector lies at 1C6h.
uint32_t Dword(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

struct Slot {
  uint8_t type;
  uint32_t first;
  uint32_t sectors;
};

Slot SlotAt(const std::array<uint8_t, SectorBytes>& sector, int index) {
  const uint8_t* p = sector.data() + TableOffset + SlotBytes * index;
  return {p[SlotType], Dword(p + SlotFirst), Dword(p + SlotCount)};
}

bool Marked(const std::array<uint8_t, SectorBytes>& sector) {
  return sector[MarkOffset] == 0x55 && sector[MarkOffset + 1] == 0xAA;
}

}  // namespace

bool IsFatPartitionType(uint8_t type) {
  switch (type & 0xEF) {  // 10h marks a partition hidden by a boot manager
    case 0x01:
    case 0x04:
    case 0x06:
    case 0x0B:
    case 0x0C:
    case 0x0E: return true;
    default: return false;
  }
}

bool IsExtendedPartitionType(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

std::vector<Partition> ListPartitions(SectorDevice& disk) {
  std::vector<Partition> found;
  std::array<uint8_t, SectorBytes> sector{};
  if (!disk.ReadSectors(0, sector) || !Marked(sector)) return found;

  std::optional<Slot> extended;
  for (int i = 0; i < 4; ++i) {
    Slot slot = SlotAt(sector, i);
    if (slot.type == 0 || slot.sectors == 0) continue;
    if (IsExtendedPartitionType(slot.type)) {
      if (!extended) extended = slot;
      continue;
    }
    // The number comes from the slot, not from the list's length, so with slots 0 and 2 in use the
    // numbers are 1 and 3.
    found.push_back({i + 1, slot.type, slot.first, slot.sectors, false});
  }
  if (!extended) return found;

  // Each extended boot record: slot 0 the logical drive, relative to this
  // record; slot 1 the next record, relative to the extended partition.
  const uint64_t base = extended->first;
  // Added in 64 bits, since two dwords can sum past 32.
  const uint64_t end = base + extended->sectors;
  std::set<uint64_t> seen;
  uint64_t record = base;
  int number = 5;
  while (found.size() < 4 + MostLogicalDrives && record >= base && record < end && seen.insert(record).second) {
    if (!disk.ReadSectors(record, sector) || !Marked(sector)) break;
    Slot drive = SlotAt(sector, 0);
    if (drive.type != 0 && drive.sectors != 0 && !IsExtendedPartitionType(drive.type)) {
      // The number advances only for a listed drive, so a record with an empty slot 0 leaves no
      // gap.
      found.push_back({number++, drive.type, record + drive.first, drive.sectors, true});
    }
    Slot next = SlotAt(sector, 1);
    if (!IsExtendedPartitionType(next.type) || next.first == 0) break;
    // With base 1000 and a link of 5000 the next record is 6000, and a drive at 63 in it starts at
    // 6063.
    record = base + next.first;
  }
  return found;
}

}  // namespace zv::fat
