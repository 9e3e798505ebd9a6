/*
 * Answers a disk's geometry and address questions from its size and configured heads and sectors,
 * and builds the medium for a set of disk settings. Cylinders are derived afresh on each call, so
 * CHS translation follows the current SizeBytes.
 */
#include "platform/pc/disk.h"

#include "platform/pc/nbd_disk.h"
#include "platform/pc/raw_disk_image.h"

namespace zv::pc {

DiskGeometry Disk::Geometry() const {
  DiskGeometry geometry{0, settings_.heads, settings_.sectors_per_track};
  const uint64_t cylinder_bytes = uint64_t{settings_.heads} * settings_.sectors_per_track * SectorBytes;
  // Rounds up: with 2 heads and 18 sectors a cylinder is 18432 bytes, so 1474560 bytes give 80
  // cylinders and one byte more gives 81.
  if (cylinder_bytes != 0) geometry.cylinders = static_cast<uint32_t>((SizeBytes() + cylinder_bytes - 1) / cylinder_bytes);
  return geometry;
}

std::optional<uint64_t> Disk::Lba(uint32_t cylinder, uint32_t head, uint32_t sector) const {
  if (sector < 1 || sector > settings_.sectors_per_track) return std::nullopt;
  if (head >= settings_.heads || cylinder >= Cylinders()) return std::nullopt;
  return (uint64_t{cylinder} * settings_.heads + head) * settings_.sectors_per_track + (sector - 1);
}

bool Disk::Holds(uint64_t lba, size_t bytes) const {
  const uint64_t size = SizeBytes();
  // Bounding lba first keeps the multiplication below from wrapping. An lba exactly at the end
  // passes here, but then only a zero-length range fits.
  if (lba > size / SectorBytes) return false;
  return lba * SectorBytes + bytes <= size;
}

// The one place that picks a medium for a [[disk]]: a new container
// format is chosen here, by the file's content unless machine.toml pins it.
std::unique_ptr<Disk> OpenDiskImage(const machine::DiskSettings& settings) {
  if (settings.image.empty()) return std::make_unique<RawDiskImage>(settings);
  const auto format = machine::ImageFormat(settings.format, settings.image);
  if (!format || *format == machine::ContainerFormat::Raw) return std::make_unique<RawDiskImage>(settings);
  if (*format == machine::ContainerFormat::Unsupported) {
    throw DiskOpenError(settings.image.string() + ": not an image format the virtual PC reads");
  }
  return std::make_unique<NbdDisk>(settings, *format);
}

}  // namespace zv::pc
