// A drive's medium as the BIOS disk service, the IDE controller and the
// machine see it: sectors to read and write, a size, and the geometry the
// drive reports. The drive's identity (number, IDE position, model) and
// its heads and sectors a track come from machine.toml; the medium behind
// it is whatever implements this, so a new container format is one new
// class, and a wrapper (keep a backup before a write, keep writes in
// memory) is a Disk that holds another.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/machine/machine_config.h"

namespace zv::pc {

inline constexpr uint32_t SectorBytes = 512;

struct DiskGeometry {
  uint32_t cylinders = 0;
  uint16_t heads = 0;
  uint16_t sectors_per_track = 0;
};

class Disk {
 public:
  explicit Disk(machine::DiskSettings settings) : settings_(std::move(settings)) {}
  virtual ~Disk() = default;
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;

  // The medium. A drive with nothing in it (an empty diskette drive) is
  // not Present; Read and Write fail on it.
  virtual bool Present() const = 0;
  // The medium takes writes (a host file opened for writing, say).
  virtual bool Writable() const = 0;
  virtual uint64_t SizeBytes() const = 0;
  // Whole sectors from `lba` on; false, with nothing moved, when the range
  // runs past SizeBytes, the medium is absent or not writable, or the host
  // fails. Neither checks machine.toml's write protection: the callers
  // answer that with their own status.
  virtual bool Read(uint64_t lba, std::span<uint8_t> into) = 0;
  virtual bool Write(uint64_t lba, std::span<const uint8_t> from) = 0;
  // Why the medium refuses this write whatever the host would do (its
  // bytes would change what the image is told to be), said for a log; Write
  // then fails with nothing written. Nothing for a write it may take.
  virtual std::optional<std::string> WriteRefusal(uint64_t /*lba*/, std::span<const uint8_t> /*from*/) const {
    return std::nullopt;
  }
  // Write, for a caller that has just asked WriteRefusal of these very
  // bytes and heard nothing: a medium that guards its writes does not ask
  // again.
  virtual bool WriteAsked(uint64_t lba, std::span<const uint8_t> from) { return Write(lba, from); }
  // The format the medium reads its image file as, told when it was
  // opened; nothing for a medium without an image file of its own.
  virtual std::optional<machine::ContainerFormat> Format() const { return std::nullopt; }

  const machine::DiskSettings& settings() const { return settings_; }
  uint8_t drive() const { return settings_.drive; }
  // Write-protected in machine.toml, or a medium we may only read.
  bool WriteProtected() const { return settings_.write_protected || !Writable(); }
  uint64_t WholeSectors() const { return SizeBytes() / SectorBytes; }
  // Cylinders follow from the size; a partial last cylinder counts, so
  // every sector up to the end can be addressed.
  DiskGeometry Geometry() const;
  uint32_t Cylinders() const { return Geometry().cylinders; }
  // The sector behind a 1-based CHS address, when the geometry has it.
  std::optional<uint64_t> Lba(uint32_t cylinder, uint32_t head, uint32_t sector) const;

 protected:
  // The range lies inside the medium (no overflow on absurd addresses).
  bool Holds(uint64_t lba, size_t bytes) const;

 private:
  machine::DiskSettings settings_;
};

// How a machine gets the medium of each [[disk]]; a test, a scan or a
// backup keeper passes its own.
using DiskOpener = std::function<std::unique_ptr<Disk>(const machine::DiskSettings&)>;

// The image file machine.toml names, read and written in place.
std::unique_ptr<Disk> OpenDiskImage(const machine::DiskSettings& settings);

}  // namespace zv::pc
