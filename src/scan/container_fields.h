// Fields of the containers' headers and tables, read at their offsets byte
// by byte: VHD and qcow2 keep theirs big-endian, VDI and VMDK little-endian.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zv::scan {

inline uint64_t BigEndianField(std::span<const uint8_t> bytes, std::size_t at, std::size_t width) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

inline uint64_t LittleEndianField(std::span<const uint8_t> bytes, std::size_t at, std::size_t width) {
  uint64_t value = 0;
  for (std::size_t i = width; i > 0; --i) value = (value << 8) | bytes[at + i - 1];
  return value;
}

inline bool TextField(std::span<const uint8_t> bytes, std::size_t at, std::string_view text) {
  if (bytes.size() < at || bytes.size() - at < text.size()) return false;
  return std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

inline constexpr bool PowerOfTwo(uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Whole units of `unit` it takes to hold `bytes`; `unit` is never zero.
inline constexpr uint64_t UnitsFor(uint64_t bytes, uint64_t unit) { return bytes / unit + (bytes % unit != 0); }

}  // namespace zv::scan
