// What every classification looks at: one sector's 512 bytes in disk order,
// whoever read them and however they are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zv::recognition {

inline constexpr std::size_t SectorBytesCount = 512;
using SectorBytes = std::span<const uint8_t, SectorBytesCount>;

}  // namespace zv::recognition
