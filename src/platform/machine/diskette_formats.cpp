/*
 * Keeps a compile-time table of diskette geometries and finds an entry by its exact image size in
 * bytes.
 */
#include "platform/machine/diskette_formats.h"

#include <array>

namespace zv::machine {
namespace {

constexpr uint32_t SectorBytes = 512;

constexpr DisketteFormat Format(uint16_t cylinders, uint16_t heads, uint16_t sectors_per_track) {
  // Sizes are derived, so they cannot disagree with the geometry: 80 * 2 * 18 * 512 = 1474560.
  return {uint32_t{cylinders} * heads * sectors_per_track * SectorBytes, cylinders, heads,
          sectors_per_track};
}

constexpr std::array Formats{
    Format(40, 2, 9),   // 360K
    Format(80, 2, 9),   // 720K
    Format(80, 2, 15),  // 1.2M
    Format(80, 2, 18),  // 1.44M
    Format(80, 2, 36),  // 2.88M
};

}  // namespace

std::span<const DisketteFormat> DisketteFormats() { return Formats; }

std::optional<DisketteFormat> FindDisketteFormat(uint64_t size_bytes) {
  for (const DisketteFormat& format : Formats) {
    if (format.size_bytes == size_bytes) return format;
  }
  return std::nullopt;
}

// Tied to the table's order: a row inserted before 1.44M would change the default.
DisketteFormat DefaultDisketteFormat() { return Formats[3]; }

}  // namespace zv::machine
