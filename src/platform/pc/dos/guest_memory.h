// The program's memory as DOS reads and writes it: fields at segment:offset,
// little-endian, and ASCIIZ strings. Offsets wrap inside their segment as on
// an 8086; blocks run on linearly and wrap at 1 MiB.
#pragma once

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

class GuestMemory {
 public:
  explicit GuestMemory(AddressSpace& space) : space_(space) {}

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

  // The string at `at` up to its NUL; nullopt when no NUL comes within
  // `limit` bytes.
  std::optional<std::string> Asciiz(FarAddress at, size_t limit) const;
  // Writes the bytes of `text` and a NUL.
  void SetAsciiz(FarAddress at, std::string_view text);

 private:
  AddressSpace& space_;
};

}  // namespace zv::pc::dos
