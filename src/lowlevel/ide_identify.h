// IDENTIFY DEVICE straight at the primary IDE controller's ports: the
// drive describes itself whatever sits on interrupt 13h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lowlevel/platform.h"

namespace zv::lowlevel {

// A BSY wait gives up after this many status reads. A drive that is up
// answers IDENTIFY within milliseconds, and even one spinning up from
// standby clears BSY within about 30 s. A status read takes at least a
// quarter of a microsecond on the fastest bus the program meets, so 2^27
// reads last longer than any working drive needs (over 30 s there, two
// minutes on an ISA bus). Counting reads instead of watching a clock keeps
// the wait free of timer interrupts and the same on every machine.
inline constexpr uint32_t IdeBusyWaitReads = 0x08000000;

// The identify buffer: 256 words, each with its bytes exchanged so that the
// ATA texts (first character in the high byte) read in order.
inline constexpr size_t IdentifyBytes = 512;
using IdentifyBuffer = std::array<uint8_t, IdentifyBytes>;

namespace identify_field {
inline constexpr size_t SerialOffset = 20;  // words 10-19
inline constexpr size_t SerialLength = 20;
inline constexpr size_t FirmwareOffset = 46;  // words 23-26
inline constexpr size_t FirmwareLength = 8;
inline constexpr size_t ModelOffset = 54;  // words 27-46
inline constexpr size_t ModelLength = 40;
}  // namespace identify_field

enum class IdeBusState : uint8_t {
  Ready = 0,     // the device answered; the buffer holds what it sent
  Busy = 1,      // BSY never dropped within IdeBusyWaitReads
  Floating = 2,  // nothing drives the bus
};

// IDENTIFY DEVICE to the `index`-th device (0 the master). What the device
// sends is taken as it comes; only a device that never gets ready or is not
// there is not read (the buffer is then all zero). `selected_stuck`: the
// device selected now is one that was given up on already.
IdeBusState IdentifyDisk(Platform& pc, int index, bool selected_stuck, IdentifyBuffer& buffer);

// A text field of the buffer, as the device padded it.
std::string_view IdentifyText(const IdentifyBuffer& buffer, size_t offset, size_t length);

}  // namespace zv::lowlevel
