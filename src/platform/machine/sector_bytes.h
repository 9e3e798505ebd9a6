// Writing a sector's fields at their offsets, little-endian, the way the
// disk holds them; never by laying a C++ struct over the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zv::machine {

inline constexpr std::size_t SectorSize = 512;
using Sector = std::array<uint8_t, SectorSize>;

inline void PutByte(std::span<uint8_t> bytes, std::size_t offset, uint8_t value) {
  bytes[offset] = value;
}

inline void PutWord(std::span<uint8_t> bytes, std::size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutDword(std::span<uint8_t> bytes, std::size_t offset, uint32_t value) {
  PutWord(bytes, offset, static_cast<uint16_t>(value));
  PutWord(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

// Text fields are fixed width; the caller passes text already padded.
inline void PutText(std::span<uint8_t> bytes, std::size_t offset, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) bytes[offset + i] = static_cast<uint8_t>(text[i]);
}

// A text field of `width` characters: cut, or filled with blanks.
inline void PutPadded(std::span<uint8_t> bytes, std::size_t offset, std::string_view text,
                      std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    bytes[offset + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{' '};
  }
}

inline void PutBytes(std::span<uint8_t> bytes, std::size_t offset, std::span<const uint8_t> block) {
  for (std::size_t i = 0; i < block.size(); ++i) bytes[offset + i] = block[i];
}

inline uint16_t GetWord(std::span<const uint8_t> bytes, std::size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline uint32_t GetDword(std::span<const uint8_t> bytes, std::size_t offset) {
  return GetWord(bytes, offset) | (uint32_t{GetWord(bytes, offset + 2)} << 16);
}

inline constexpr uint8_t LowByte(uint16_t word) { return static_cast<uint8_t>(word); }
inline constexpr uint8_t HighByte(uint16_t word) { return static_cast<uint8_t>(word >> 8); }

}  // namespace zv::machine
