// The diskette formats a PC drive reads, told apart by nothing but the
// image's size: a raw image carries no geometry of its own, so this table is
// what both machine.toml and the virtual drive fall back on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zv::machine {

struct DisketteFormat {
  uint32_t size_bytes = 0;
  uint16_t cylinders = 0;
  uint16_t heads = 0;
  uint16_t sectors_per_track = 0;

  friend constexpr bool operator==(const DisketteFormat&, const DisketteFormat&) = default;
};

// 360K, 720K, 1.2M, 1.44M and 2.88M, smallest first.
std::span<const DisketteFormat> DisketteFormats();

// The standard format of an image of this size, if there is one.
std::optional<DisketteFormat> FindDisketteFormat(uint64_t size_bytes);

// 1.44M: what a drive assumes for an image of another size, or none at all.
DisketteFormat DefaultDisketteFormat();

}  // namespace zv::machine
