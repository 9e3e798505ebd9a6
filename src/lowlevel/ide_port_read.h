// The third read path: the master boot record straight from the primary
// IDE controller's ports, past the BIOS and everything hooked into it. The
// Stealth II test compares this copy with the one the ROM entry gave.
#pragma once

#include <cstdint>

#include "lowlevel/disk_part.h"

namespace zv::lowlevel {

// How long the read waits for the drive to offer its data (DRQ), counted in
// status reads rather than on a clock, so the wait needs no timer and is
// the same on every machine. A status read costs at least a quarter of a
// microsecond on the fastest bus the program meets and about a microsecond
// on ISA, so 2^24 reads last over four seconds there and over fifteen on
// ISA: far longer than a drive that is up takes to find sector 1.
inline constexpr uint32_t IdeDataRequestWaitReads = 0x01000000;

enum class IdeReadOutcome : uint8_t {
  Delivered = 0,     // DRQ came and the 256 words were read into MbrIde
  TimedOut = 1,      // DRQ never came within IdeDataRequestWaitReads
  NoController = 2,  // the status port read FFh: nothing drives the bus
};

// READ SECTORS for cylinder 0, head 0, sector 1 of the primary master into
// Snapshot.MbrIde. When no data comes (time-out, no controller) no data
// port is read and MbrIde gets a copy of MbrBios instead, so that a drive
// that never answers cannot pass for a disk that differs from what the
// BIOS shows.
IdeReadOutcome ReadMbrIde(DiskPart& program);

}  // namespace zv::lowlevel
