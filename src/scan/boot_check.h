// The boot stage of the scan: the image booted on a throwaway virtual PC
// whose disk keeps every write in memory, then the machine read as the
// program reads it: the interrupt 13h vector, the memory size at
// 0040:0013, and the MBR (or the boot sector) and the boot record read
// through interrupt 13h against the same sectors read from the disk.
#pragma once

#include <optional>

#include "lowlevel/platform.h"

#include "scan/image_bytes.h"
#include "scan/image_report.h"

namespace zv::scan {

// The machine as it stands before any boot code ran: what the boot is
// measured against. The same for every image, so a scan finds it once.
struct BootBaseline {
  FarAddress int13_vector;
  uint16_t memory_kb = 0;
};
BootBaseline FindBootBaseline();

// Nothing when the image has nothing to boot (no boot sector). Throws
// nothing: code that goes wrong is recorded in the finding.
std::optional<BootFinding> BootAndCompare(const ImageBytes& disk, const ImageReport& report,
                                          const BootBaseline& baseline);

}  // namespace zv::scan
