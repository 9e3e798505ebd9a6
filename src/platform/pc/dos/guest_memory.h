// The program's memory as DOS reads and writes it: fields at segment:offset,
// little-endian, and ASCIIZ strings. Offsets wrap inside their segment as on
// an 8086; blocks run on linearly. Addresses are the processor's, with the
// A20 line on: FFFF:0010 and above reach the high memory area.
#pragma once

#include <algorithm>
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

  // Reads of plain memory come straight from it: DOS reads its tables (the
  // JFT, the SFT, the DTA) field by field at every call.
  uint8_t Byte(FarAddress at) const {
    const uint32_t linear = Wrap(at.Linear());
    return linear < ram_.size() ? ram_[linear] : space_.Read(linear);
  }
  uint16_t Word(FarAddress at) const {
    const uint32_t linear = at.Linear();
    if (at.offset <= 0xFFFE && linear + 1 < ram_.size()) {
      return static_cast<uint16_t>(ram_[linear] | ram_[linear + 1] << 8);
    }
    return static_cast<uint16_t>(Byte(at) | (Byte(At(at, 1)) << 8));
  }
  uint32_t Dword(FarAddress at) const { return Word(at) | (uint32_t{Word(At(at, 2))} << 16); }
  FarAddress Far(FarAddress at) const { return {Word(At(at, 2)), Word(at)}; }  // offset word, then segment word
  // Writes go through the address space, which must see them (code
  // translated from a page that is written must be translated again); a
  // field that keeps its value is no write at all.
  void SetByte(FarAddress at, uint8_t value) { SetField(at, std::array<uint8_t, 1>{value}); }
  void SetWord(FarAddress at, uint16_t value) {
    SetField(at, std::array<uint8_t, 2>{static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)});
  }
  void SetDword(FarAddress at, uint32_t value) {
    SetField(at, std::array<uint8_t, 4>{static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8 & 0xFF),
                                        static_cast<uint8_t>(value >> 16 & 0xFF), static_cast<uint8_t>(value >> 24)});
  }
  void SetFar(FarAddress at, FarAddress value);

  void Read(FarAddress at, std::span<uint8_t> into) const;
  void Write(FarAddress at, std::span<const uint8_t> from);
  void Fill(FarAddress at, size_t count, uint8_t value);
  // The block at `at` to be filled in place, or empty when it is not plain
  // RAM in one piece (then Write it).
  std::span<uint8_t> Direct(FarAddress at, size_t count) { return space_.PlainBytes(Wrap(at.Linear()), count); }

  // A record at `at`, its offsets wrapping inside the segment as each
  // field's would.
  template <size_t N>
  void WriteFields(FarAddress at, const FieldBlock<N>& block) {
    if (at.offset + N <= 0x10000) return SetField(at, block.bytes);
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
  // Whether the string at `at` is `text` (of fewer than `limit` bytes)
  // followed by its NUL: a name handed again is compared where it lies.
  bool AsciizIs(FarAddress at, std::string_view text, size_t limit) const;
  // Writes the bytes of `text` and a NUL.
  void SetAsciiz(FarAddress at, std::string_view text);

 private:
  AddressSpace& space_;
  // A field or record of N bytes, its offsets wrapping inside the segment.
  // In plain memory the bytes are compared and stored in place, without
  // the search for the changed span that a block written costs.
  template <size_t N>
  void SetField(FarAddress at, const std::array<uint8_t, N>& bytes) {
    const uint32_t linear = Wrap(at.Linear());
    if (at.offset <= 0x10000 - N && linear + N <= ram_.size()) {
      if (std::equal(bytes.begin(), bytes.end(), ram_.begin() + linear)) return;
      if (const std::span<uint8_t> place = space_.PlainBytes(linear, N); place.size() == N) {
        std::copy(bytes.begin(), bytes.end(), place.begin());
        return;
      }
    }
    if (at.offset <= 0x10000 - N) return Write(at, bytes);
    for (size_t i = 0; i < N; ++i) space_.Write(Wrap(At(at, static_cast<uint16_t>(i)).Linear()), bytes[i]);
  }

  // Conventional memory when the address space lets it be read in place;
  // empty otherwise.
  std::span<const uint8_t> ram_;
};

}  // namespace zv::pc::dos
