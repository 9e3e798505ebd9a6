// The program's memory as DOS reads and writes it: fields at segment:offset,
// little-endian, and ASCIIZ strings. Offsets wrap inside their segment as on
// an 8086; blocks run on linearly and wrap at 1 MiB.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lowlevel/platform.h"
#include "platform/pc/address_space.h"

namespace zv::pc::dos {

constexpr FarAddress At(FarAddress base, uint16_t offset) {
  return {base.segment, static_cast<uint16_t>(base.offset + offset)};
}

// A fixed layout put together in host memory field by field, little-endian
// at named offsets, so that DOS stores a whole record (a DTA, an SFT entry)
// in guest memory in one write, and takes one apart after one read.
template <size_t N>
class FieldBlock {
 public:
  std::array<uint8_t, N> bytes{};

  void SetByte(uint16_t at, uint8_t value) { bytes[at] = value; }
  void SetWord(uint16_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value & 0xFF);
    bytes[at + 1u] = static_cast<uint8_t>(value >> 8);
  }
  void SetDword(uint16_t at, uint32_t value) {
    SetWord(at, static_cast<uint16_t>(value & 0xFFFF));
    SetWord(static_cast<uint16_t>(at + 2), static_cast<uint16_t>(value >> 16));
  }
  uint8_t Byte(uint16_t at) const { return bytes[at]; }
  uint16_t Word(uint16_t at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1u] << 8); }
  uint32_t Dword(uint16_t at) const { return Word(at) | uint32_t{Word(static_cast<uint16_t>(at + 2))} << 16; }
};

class GuestMemory {
 public:
  explicit GuestMemory(AddressSpace& space);

  uint8_t Byte(FarAddress at) const;
  uint16_t Word(FarAddress at) const;
  uint32_t Dword(FarAddress at) const;
  FarAddress Far(FarAddress at) const;  // offset word, then segment word
  void SetByte(FarAddress at, uint8_t value);
  void SetWord(FarAddress at, uint16_t value);
  void SetDword(FarAddress at, uint32_t value);
  void SetFar(FarAddress at, FarAddress value);

  void Read(FarAddress at, std::span<uint8_t> into) const;
  void Write(FarAddress at, std::span<const uint8_t> from);
  void Fill(FarAddress at, size_t count, uint8_t value);
  // The block at `at` to be filled in place, or empty when it is not plain
  // RAM in one piece (then Write it).
  std::span<uint8_t> Direct(FarAddress at, size_t count) { return space_.PlainBytes(at.Linear() % AddressSpaceSize, count); }

  // A record at `at`, its offsets wrapping inside the segment as each
  // field's would.
  template <size_t N>
  void WriteFields(FarAddress at, const FieldBlock<N>& block) {
    if (at.offset + N <= 0x10000) return Write(at, block.bytes);
    for (size_t i = 0; i < N; ++i) SetByte(At(at, static_cast<uint16_t>(i)), block.bytes[i]);
  }
  template <size_t N>
  void ReadFields(FarAddress at, FieldBlock<N>& block) const {
    if (at.offset + N <= 0x10000) return Read(at, block.bytes);
    for (size_t i = 0; i < N; ++i) block.bytes[i] = Byte(At(at, static_cast<uint16_t>(i)));
  }

  // The string at `at` up to its NUL, copied into `room`; nullopt when no
  // NUL comes within its size.
  std::optional<std::string_view> Asciiz(FarAddress at, std::span<char> room) const;
  // Writes the bytes of `text` and a NUL.
  void SetAsciiz(FarAddress at, std::string_view text);

 private:
  AddressSpace& space_;
  // Conventional memory when the address space lets it be read in place;
  // empty otherwise.
  std::span<const uint8_t> ram_;
};

}  // namespace zv::pc::dos
