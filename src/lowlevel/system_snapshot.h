// A sector in memory, and the copies of the system areas one control pass
// reads, one a path.
#pragma once

#include <array>
#include <cstdint>

namespace zv {

// One disk sector, in disk order.
using SectorBuffer = std::array<uint8_t, 512>;

// What the current control pass read, by path.
struct SystemSnapshot {
  SectorBuffer MbrBios{};
  SectorBuffer MbrInt13{};
  SectorBuffer MbrInt25{};
  SectorBuffer MbrIde{};
  SectorBuffer BootBios{};
  SectorBuffer BootInt13{};
  SectorBuffer FloppyBoot{};
  bool VirusInMbr = false;
};

}  // namespace zv
