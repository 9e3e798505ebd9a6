// Where the disk service really lives. DOS keeps the int 13h handler that
// was in place before it loaded; a single-step trace through the vector
// finds the first instruction the chain runs in a ROM segment, however many
// residents sit in front of it. Both leave their find in
// DiskPart::Int13BeforeOs, where segment F000h means "in the BIOS".
#pragma once

#include <cstdint>
#include <string>

#include "lowlevel/platform.h"
#include "lowlevel/disk_part.h"

namespace zv::lowlevel {

inline constexpr uint16_t BiosRomSegment = 0xF000;

// Four upper-case hexadecimal digits, leading zeros kept.
std::string HexWord(uint16_t value);
// "SSSS:OOOO".
std::string FarAddressText(FarAddress address);

// Int 2Fh AX=1300h twice with interrupts off: the first call swaps in
// whatever the register record holds and brings DOS's pair out, the second
// hands DOS its own pair back. DS:DX becomes Int13BeforeOs.
FarAddress QueryDosDiskHandler(DiskPart& program);

// The single-step trace of the int 13h chain; sets and returns
// Int13BeforeOs (0000:0000 when no ROM segment was reached with the trap
// flag still set).
FarAddress TraceInt13Entry(DiskPart& program);

// The trap handler's work for one step, given the interrupted CS:IP and
// the flags word it will return to.
void Int13TraceStep(DiskPart& program, InterruptFrame& frame);

// The additive sum of the 64 KiB at F000:0000.
uint32_t SumBiosRom(DiskPart& program);

// Start-up: DOS's record into Int13BeforeOs, then the ROM sum.
void StartupInt13Probe(DiskPart& program);

}  // namespace zv::lowlevel
