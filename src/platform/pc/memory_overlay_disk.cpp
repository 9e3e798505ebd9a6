/*
 * Written sectors live in a map keyed by sector number. Read lets the lower disk answer first and
 * then copies the kept sectors over that answer; Write touches only the map, calling Read to
 * complete a sector it replaces in part.
 */
#include "platform/pc/memory_overlay_disk.h"

#include <algorithm>

#include "platform/pc/raw_disk_image.h"

namespace zv::pc {

MemoryOverlayDisk::MemoryOverlayDisk(std::unique_ptr<Disk> lower, size_t max_kept_sectors)
    : DiskWrapper(std::move(lower)), max_kept_sectors_(max_kept_sectors) {}

bool MemoryOverlayDisk::Read(uint64_t lba, std::span<uint8_t> into) {
  // A failure below fails the whole call, even when every sector asked for is kept here.
  if (!inner().Read(lba, into)) return false;
  if (kept_.empty()) return true;
  for (size_t i = 0; i * SectorBytes < into.size(); ++i) {
    const auto found = kept_.find(lba + i);
    if (found == kept_.end()) continue;
    // The end may fall inside a sector: of 700 bytes, i = 1 copies 700 - 512 = 188.
    const size_t bytes = std::min<size_t>(SectorBytes, into.size() - i * SectorBytes);
    std::copy_n(found->second.begin(), bytes, into.begin() + static_cast<std::ptrdiff_t>(i * SectorBytes));
  }
  return true;
}

// A partial last sector keeps the rest of what it held, as it would on
// the medium.
bool MemoryOverlayDisk::Write(uint64_t lba, std::span<const uint8_t> from) {
  if (!Present() || !Holds(lba, from.size())) return false;
  const size_t sectors = (from.size() + SectorBytes - 1) / SectorBytes;
  // Counted before anything is stored, so a refused write changes nothing. Sectors already kept
  // take no new room and can be rewritten at the ceiling.
  size_t fresh = 0;
  for (size_t i = 0; i < sectors; ++i) fresh += kept_.count(lba + i) == 0 ? 1 : 0;
  if (kept_.size() + fresh > max_kept_sectors_) return false;
  for (size_t i = 0; i < sectors; ++i) {
    const size_t bytes = std::min<size_t>(SectorBytes, from.size() - i * SectorBytes);
    auto found = kept_.find(lba + i);
    if (found == kept_.end()) {
      Sector sector{};
      if (bytes < SectorBytes) Read(lba + i, sector);  // an image that ends inside it leaves zeros
      found = kept_.emplace(lba + i, sector).first;
    }
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(i * SectorBytes), bytes, found->second.begin());
  }
  return true;
}

std::unique_ptr<Disk> OpenDiskInMemory(const machine::DiskSettings& settings) {
  return std::make_unique<MemoryOverlayDisk>(std::make_unique<RawDiskImage>(settings, RawDiskImage::Access::ReadOnly));
}

}  // namespace zv::pc
