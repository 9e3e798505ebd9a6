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

  // Which copies the current pass read. A read that fails leaves its
  // buffer as an earlier pass (or nothing) left it: such a copy says
  // nothing about the disk and is never compared, reported as changed or
  // stored. The IDE copy counts only when the drive itself delivered it.
  bool MbrBiosRead = false;
  bool MbrInt13Read = false;
  bool MbrInt25Read = false;
  bool MbrIdeRead = false;
  bool BootBiosRead = false;
  bool BootInt13Read = false;

  // A new pass: nothing read yet.
  void ForgetReads() {
    MbrBiosRead = MbrInt13Read = MbrInt25Read = MbrIdeRead = BootBiosRead = BootInt13Read = false;
  }
};

}  // namespace zv
