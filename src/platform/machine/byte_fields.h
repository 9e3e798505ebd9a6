// Fields of the containers' headers and footers, read at their offsets
// byte by byte: VHD and qcow2 keep theirs big-endian, VDI and VMDK
// little-endian. The machine tells the formats apart with them and the
// scan reads the disks inside with them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zv::machine {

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

// The bytes at `at` are `text`; false when the bytes end first.
inline bool TextField(std::span<const uint8_t> bytes, std::size_t at, std::string_view text) {
  if (bytes.size() < at || bytes.size() - at < text.size()) return false;
  return std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

}  // namespace zv::machine
