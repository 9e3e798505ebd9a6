// VHD, fixed and dynamic. A fixed VHD is the disk's sectors followed by a
// 512-byte footer; a dynamic one keeps a copy of the footer at its start,
// then a dynamic header, a block allocation table (BAT) and the blocks,
// each a sector bitmap followed by the block's sectors. All fields
// big-endian.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/container_format.h"
#include "scan/container_fields.h"
#include "scan/container_reader.h"
#include "scan/mapped_disk.h"

namespace zv::scan {
namespace {

using machine::VhdFooterBytes;

constexpr uint64_t HeaderBytes = 1024;
constexpr std::string_view HeaderCookie = "cxsparse";
constexpr std::size_t HeaderTableOffsetAt = 16;  // 8 bytes
constexpr std::size_t HeaderTableEntriesAt = 28; // 4 bytes
constexpr std::size_t HeaderBlockSizeAt = 32;    // 4 bytes
constexpr uint32_t Unallocated = 0xFFFFFFFF;
constexpr uint64_t Sector = 512;

// The creators that size the disk by the footer's current size; the others
// (Virtual PC, qemu-img without force_size) size it by the geometry, as a
// BIOS would see it. A geometry at its largest cannot hold every size:
// such a disk is sized by the footer too.
constexpr std::string_view SizedByCurrentSize[] = {"win ", "qem2", "d2v ", "CTXS", std::string_view("tap\0", 4)};
constexpr uint64_t LargestGeometry = uint64_t{65535} * 16 * 255;

uint64_t DiskBytes(const machine::VhdFooterInfo& footer) {
  const uint64_t sectors = uint64_t{footer.cylinders} * footer.heads * footer.sectors_per_track;
  const bool by_geometry =
      sectors != LargestGeometry && std::none_of(std::begin(SizedByCurrentSize), std::end(SizedByCurrentSize),
                                                 [&](std::string_view c) { return footer.creator == c; });
  return by_geometry ? sectors * Sector : footer.current_size / Sector * Sector;
}

class FixedVhd final : public MappedDisk {
 public:
  FixedVhd(const ImageBytes& file, uint64_t size) : MappedDisk(file, size, LargestUnit) {}

 private:
  bool ReadUnit(uint64_t unit, uint64_t within, std::span<uint8_t> into) const override {
    // The sectors end where the footer starts.
    const uint64_t at = unit * UnitBytes() + within;
    if (File().Size() < VhdFooterBytes || at + into.size() > File().Size() - VhdFooterBytes) return false;
    return File().ReadAt(at, into);
  }
};

class DynamicVhd final : public MappedDisk {
 public:
  DynamicVhd(const ImageBytes& file, uint64_t size, uint64_t block_bytes, uint64_t table_at)
      : MappedDisk(file, size, block_bytes),
        table_at_(table_at),
        // One bit a sector, in whole sectors: a block of fewer than 4096
        // bytes still has a sector of bitmap before its data.
        bitmap_bytes_(UnitsFor(UnitsFor(block_bytes / Sector, 8), Sector) * Sector) {}

 private:
  bool ReadUnit(uint64_t unit, uint64_t within, std::span<uint8_t> into) const override {
    const auto entry = BigEndianAt(table_at_ + unit * 4, 4);
    if (!entry) return false;
    if (*entry == Unallocated) return Zeros(into);
    const uint64_t block_at = *entry * Sector;
    // A sector whose bit is clear was never written: zeros, whatever the
    // block holds there.
    const uint64_t first = within / Sector;
    const uint64_t last = (within + into.size() - 1) / Sector;
    std::vector<uint8_t> bitmap(static_cast<std::size_t>(last / 8 - first / 8 + 1));
    if (!File().ReadAt(block_at + first / 8, bitmap)) return false;
    const uint64_t data_at = block_at + bitmap_bytes_;
    const auto marked = [&](uint64_t sector) {
      return (bitmap[static_cast<std::size_t>(sector / 8 - first / 8)] & (0x80 >> (sector % 8))) != 0;
    };
    // Runs of sectors alike, each read or zeroed at once.
    for (uint64_t sector = first; sector <= last;) {
      uint64_t end = sector + 1;
      while (end <= last && marked(end) == marked(sector)) ++end;
      const uint64_t from = std::max(within, sector * Sector);
      const uint64_t to = std::min(end * Sector, within + into.size());
      const auto piece = into.subspan(static_cast<std::size_t>(from - within), static_cast<std::size_t>(to - from));
      if (!marked(sector)) {
        Zeros(piece);
      } else if (!File().ReadAt(data_at + from, piece)) {
        return false;
      }
      sector = end;
    }
    return true;
  }

  uint64_t table_at_;
  uint64_t bitmap_bytes_;
};

constexpr std::string_view DifferencingVhd =
    "a differencing VHD: its sectors lie partly in a parent image, which the scan never opens";

// The footer: the copy at the start first, since a dynamic VHD's last
// sector may be cut off.
std::optional<machine::VhdFooterInfo> ReadFooter(const ImageBytes& file) {
  std::array<uint8_t, VhdFooterBytes> footer{};
  if (file.Size() < VhdFooterBytes) return std::nullopt;
  for (const uint64_t at : {uint64_t{0}, file.Size() - VhdFooterBytes}) {
    if (!file.ReadAt(at, footer)) continue;
    if (auto info = machine::ReadVhdFooter(footer)) return info;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> VhdParent(const ImageBytes& file) {
  const auto footer = ReadFooter(file);
  if (!footer || footer->disk_type != machine::VhdTypeDifferencing) return std::nullopt;
  return std::string(DifferencingVhd);
}

ContainerOpening ReadVhd(const ImageBytes& file) {
  const uint64_t file_size = file.Size();
  if (file_size < VhdFooterBytes) return ContainerOpening::Unreadable("a VHD shorter than its footer");
  const auto footer = ReadFooter(file);
  if (!footer) return ContainerOpening::Unreadable("a VHD without a footer");
  const uint32_t type = footer->disk_type;
  if (type == machine::VhdTypeDifferencing) return ContainerOpening::Unreadable(std::string(DifferencingVhd));
  const uint64_t size = DiskBytes(*footer);
  if (size > LargestDisk) return ContainerOpening::Unreadable("a VHD of " + std::to_string(size) + " bytes: too large");
  if (type == machine::VhdTypeFixed) {
    // The sectors end where the footer starts.
    if (size > file_size - VhdFooterBytes) {
      return ContainerOpening::Unreadable("a fixed VHD whose disk runs past the file's end");
    }
    return {std::make_unique<FixedVhd>(file, size), {}, false};
  }
  if (type != machine::VhdTypeDynamic) return ContainerOpening::Unreadable("a VHD of disk type " + std::to_string(type));

  const uint64_t header_at = footer->data_offset;
  std::array<uint8_t, HeaderBytes> header{};
  if (header_at > file_size || file_size - header_at < HeaderBytes || !file.ReadAt(header_at, header)) {
    return ContainerOpening::Unreadable("a dynamic VHD whose header lies past the file's end");
  }
  if (!TextField(header, 0, HeaderCookie)) return ContainerOpening::Unreadable("a dynamic VHD without its header");
  const uint64_t block_bytes = BigEndianField(header, HeaderBlockSizeAt, 4);
  if (!PowerOfTwo(block_bytes) || block_bytes < Sector || block_bytes > LargestUnit) {
    return ContainerOpening::Unreadable("a dynamic VHD with blocks of " + std::to_string(block_bytes) + " bytes");
  }
  const uint64_t table_at = BigEndianField(header, HeaderTableOffsetAt, 8);
  const uint64_t entries = BigEndianField(header, HeaderTableEntriesAt, 4);
  if (UnitsFor(size, block_bytes) > entries) {
    return ContainerOpening::Unreadable("a dynamic VHD whose block table is too short for its disk");
  }
  // Only the entries of the disk's blocks are ever read: those must be there.
  if (table_at > file_size || (file_size - table_at) / 4 < UnitsFor(size, block_bytes)) {
    return ContainerOpening::Unreadable("a dynamic VHD whose block table runs past the file's end");
  }
  return {std::make_unique<DynamicVhd>(file, size, block_bytes, table_at), {}, false};
}

}  // namespace zv::scan
