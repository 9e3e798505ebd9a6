// One [[disk]]: a raw image file on the host, read and written in place a
// sector at a time, with the geometry the BIOS and the IDE drive report.
// Cylinders follow from the image's size; a partial last cylinder counts,
// so every sector up to the end of the image can be addressed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/machine/machine_config.h"

namespace zv::pc {

inline constexpr uint32_t SectorBytes = 512;

class DiskImage {
 public:
  // A missing image is not an error: it is an empty diskette drive.
  explicit DiskImage(const machine::DiskSettings& settings);
  ~DiskImage();
  DiskImage(const DiskImage&) = delete;
  DiskImage& operator=(const DiskImage&) = delete;

  const machine::DiskSettings& settings() const { return settings_; }
  uint8_t drive() const { return settings_.drive; }
  bool Present() const { return fd_ >= 0; }
  // Write-protected in machine.toml, or a host file we may only read.
  bool WriteProtected() const { return settings_.write_protected || !writable_; }
  uint64_t SizeBytes() const { return size_; }
  uint32_t Cylinders() const { return cylinders_; }
  uint64_t WholeSectors() const { return size_ / SectorBytes; }

  // The sector behind a 1-based CHS address, when the geometry has it.
  std::optional<uint64_t> Lba(uint32_t cylinder, uint32_t head, uint32_t sector) const;

  // False when the image ends before the sector does, or the host fails.
  bool Read(uint64_t lba, std::span<uint8_t> into) const;
  bool Write(uint64_t lba, std::span<const uint8_t> from);

 private:
  machine::DiskSettings settings_;
  int fd_ = -1;
  bool writable_ = false;
  uint64_t size_ = 0;
  uint32_t cylinders_ = 0;
};

}  // namespace zv::pc
