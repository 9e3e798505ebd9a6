// The real-mode address space as the devices see it, by linear address:
// the first megabyte and the high memory area above it. Video memory at
// A0000h-BFFFFh follows the VGA's mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zv::pc {

inline constexpr uint32_t AddressSpaceSize = 0x100000;

// The A20 line is on, as DOS keeps it when it loads into the high memory
// area: FFFF:0010-FFFF:FFFF reach the 65,520 bytes above 1 MiB, where
// resident code may live, not the bottom of memory. Only a sum past the
// end of that area wraps.
inline constexpr uint32_t HighMemoryEnd = 0x10FFF0;
// The linear address a segment:offset pair, or a block running on from
// one, reaches.
inline constexpr uint32_t Wrap(uint32_t linear) {
  return linear < HighMemoryEnd ? linear : linear & (AddressSpaceSize - 1);
}

class AddressSpace {
 public:
  virtual ~AddressSpace() = default;
  // Addresses reach up to 10FFEFh (FFFF:FFFF), as with the A20 line on.
  virtual uint8_t Read(uint32_t linear) const = 0;
  virtual void Write(uint32_t linear, uint8_t value) = 0;
  virtual void ReadBlock(uint32_t linear, std::span<uint8_t> into) const = 0;
  virtual void WriteBlock(uint32_t linear, std::span<const uint8_t> from) = 0;
  // The bytes [linear, linear + size) as plain RAM that a device may fill
  // in place (a disk transfer straight into memory, without a copy), or an
  // empty span where they are not plain RAM or run past the top.
  virtual std::span<uint8_t> PlainBytes(uint32_t /*linear*/, size_t /*size*/) { return {}; }
};

}  // namespace zv::pc
