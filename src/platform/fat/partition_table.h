// The partitions of a hard disk as the master boot record and the chain of
// extended boot records list them. Numbers follow the usual convention:
// 1-4 are the four slots of the MBR, 5 on the logical drives of the
// extended partition in chain order.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fat/sector_device.h"

namespace zv::fat {

struct Partition {
  int number = 0;
  uint8_t type = 0;
  uint64_t first_sector = 0;  // from the start of the disk
  uint64_t sectors = 0;
  bool logical = false;
};

// The system ids DOS and Windows 9x mount as FAT: 01h FAT12, 04h/06h/0Eh
// FAT16, 0Bh/0Ch FAT32, and the hidden forms of each (11h, 14h, ...).
bool IsFatPartitionType(uint8_t type);
bool IsExtendedPartitionType(uint8_t type);

// Every non-empty partition the MBR and its extended chain name, the
// extended containers themselves left out. An MBR without the 55AAh mark
// lists nothing. A chain that loops, leaves the extended partition or goes
// on past 64 logical drives ends there; a sector that cannot be read ends
// the list where it stands.
std::vector<Partition> ListPartitions(SectorDevice& disk);

}  // namespace zv::fat
