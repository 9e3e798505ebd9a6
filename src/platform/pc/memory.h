// The 1 MiB of the real-mode address space: conventional memory, the
// adapter's window at A0000h (routed to the VGA's planes when its
// miscellaneous register maps it there), the text page at B8000h and the
// ROM at F0000h, which the running machine cannot write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pc/address_space.h"

namespace zv::pc {

class Vga;

inline constexpr uint32_t VgaWindowStart = 0xA0000;
inline constexpr uint32_t VgaWindowEnd = 0xB0000;
inline constexpr uint32_t TextPageStart = 0xB8000;
inline constexpr uint32_t RomStart = 0xF0000;
inline constexpr uint32_t RomSize = 0x10000;

class Memory final : public AddressSpace {
 public:
  explicit Memory(Vga& vga);

  uint8_t Read(uint32_t linear) const override;
  void Write(uint32_t linear, uint8_t value) override;
  void ReadBlock(uint32_t linear, std::span<uint8_t> into) const override;
  void WriteBlock(uint32_t linear, std::span<const uint8_t> from) override;
  std::span<uint8_t> PlainBytes(uint32_t linear, size_t size) override;

  uint16_t ReadWord(uint32_t linear) const;
  void WriteWord(uint32_t linear, uint16_t value);

  // Fills memory at power-on; unlike Write it reaches the ROM too.
  void Load(uint32_t linear, std::span<const uint8_t> bytes);

  // Plain RAM (the text page) as it is, for pictures of the screen.
  std::span<const uint8_t> View(uint32_t linear, size_t size) const;

 private:
  Vga& vga_;
  std::vector<uint8_t> bytes_;
};

// The linear address a segment:offset pair reaches with the A20 line off.
inline constexpr uint32_t Wrap(uint32_t linear) { return linear & (AddressSpaceSize - 1); }

}  // namespace zv::pc
