// How a FAT volume reaches its disk: whole 512-byte sectors by their
// number from the start of the disk. The volume knows nothing of what is
// behind it (an image file, the BIOS through interrupt 13h, a test's
// buffer), so the same code serves DOS, the tools and the tests.
#pragma once

#include <cstdint>
#include <span>

namespace zv::fat {

inline constexpr uint32_t SectorBytes = 512;

class SectorDevice {
 public:
  virtual ~SectorDevice() = default;
  // `into` holds a whole number of sectors, read from `lba` on. False when
  // any of them cannot be read; what `into` then holds is undefined.
  virtual bool ReadSectors(uint64_t lba, std::span<uint8_t> into) = 0;
  // False when any of them cannot be written.
  virtual bool WriteSectors(uint64_t lba, std::span<const uint8_t> from) = 0;
};

}  // namespace zv::fat
