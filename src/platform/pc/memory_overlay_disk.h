// A disk whose writes stay in memory: reads see the medium underneath with
// the sectors written since on top, and the medium itself is never
// touched. For a machine that is thrown away after it ran (a scan that
// boots an image to watch what its code does). The kept sectors have a
// ceiling, so code that writes all over a large disk cannot take the
// host's memory; a write past it fails as the host's failure would.
#pragma once

#include <array>
#include <cstddef>
#include <unordered_map>

#include "platform/pc/disk_wrapper.h"

namespace zv::pc {

class MemoryOverlayDisk final : public DiskWrapper {
 public:
  static constexpr size_t DefaultKeptSectors = 64 * 1024;  // 32 MiB

  explicit MemoryOverlayDisk(std::unique_ptr<Disk> lower, size_t max_kept_sectors = DefaultKeptSectors);

  bool Writable() const override { return Present(); }
  bool Read(uint64_t lba, std::span<uint8_t> into) override;
  bool Write(uint64_t lba, std::span<const uint8_t> from) override;

  size_t KeptSectors() const { return kept_.size(); }

 private:
  using Sector = std::array<uint8_t, SectorBytes>;
  std::unordered_map<uint64_t, Sector> kept_;
  size_t max_kept_sectors_;
};

// The image machine.toml names, opened only for reading, under a
// MemoryOverlayDisk: a DiskOpener for a machine that must leave its
// images as they are.
std::unique_ptr<Disk> OpenDiskInMemory(const machine::DiskSettings& settings);

}  // namespace zv::pc
