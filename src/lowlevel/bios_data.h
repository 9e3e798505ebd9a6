// The words of the BIOS data area the program reads, and what a standard
// machine holds there.
#pragma once

#include <cstdint>

#include "lowlevel/platform.h"

namespace zv::lowlevel {

// 0040:0013, the conventional memory size in KiB as the BIOS counted it.
inline constexpr FarAddress BiosBaseMemoryKb{0x0040, 0x0013};
// What a machine with nothing resident above DOS reports.
inline constexpr uint16_t StandardBaseMemoryKb = 640;

// 0040:0075, the number of hard disks the BIOS found (a byte).
inline constexpr FarAddress BiosHardDiskCount{0x0040, 0x0075};

}  // namespace zv::lowlevel
