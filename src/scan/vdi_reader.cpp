// VDI (VirtualBox), version 1.1: a text banner, the header, a block map of
// 32-bit entries and the blocks. A static image has every block in the
// map; a dynamic one marks a block never written as free or as zeros. All
// fields little-endian.
#include <algorithm>
#include <array>
#include <string>

#include "scan/container_fields.h"
#include "scan/container_reader.h"
#include "scan/mapped_disk.h"

namespace zv::scan {
namespace {

constexpr std::size_t HeaderBytes = 0x1D8;
constexpr std::size_t VersionAt = 0x44;      // minor (2), major (2)
constexpr std::size_t ImageTypeAt = 0x4C;    // 4 bytes
constexpr std::size_t BlockMapAt = 0x154;    // 4 bytes: the map's offset in the file
constexpr std::size_t DataAt = 0x158;        // 4 bytes: the first block's offset
constexpr std::size_t SectorSizeAt = 0x168;  // 4 bytes
constexpr std::size_t DiskSizeAt = 0x170;    // 8 bytes
constexpr std::size_t BlockSizeAt = 0x178;   // 4 bytes
constexpr std::size_t BlockExtraAt = 0x17C;  // 4 bytes before each block's data
constexpr std::size_t BlocksAt = 0x180;      // 4 bytes: entries in the map
constexpr uint32_t Version11 = 0x00010001;
constexpr uint32_t TypeDynamic = 1;
constexpr uint32_t TypeStatic = 2;
constexpr uint32_t TypeUndo = 3;
constexpr uint32_t TypeDifferencing = 4;
// Map entries at and above this hold no block: free (never written) and
// zeros, both read as zeros.
constexpr uint32_t FirstNoBlock = 0xFFFFFFFE;
constexpr uint64_t Sector = 512;

class VdiDisk final : public MappedDisk {
 public:
  VdiDisk(const ImageBytes& file, uint64_t size, uint64_t block_bytes, uint64_t extra, uint64_t map_at,
          uint64_t data_at)
      : MappedDisk(file, size, block_bytes), extra_(extra), map_at_(map_at), data_at_(data_at) {}

 private:
  bool ReadUnit(uint64_t unit, uint64_t within, std::span<uint8_t> into) const override {
    const auto entry = LittleEndianAt(map_at_ + unit * 4, 4);
    if (!entry) return false;
    if (*entry >= FirstNoBlock) return Zeros(into);
    return File().ReadAt(data_at_ + *entry * (UnitBytes() + extra_) + extra_ + within, into);
  }

  uint64_t extra_;
  uint64_t map_at_;
  uint64_t data_at_;
};

}  // namespace

std::optional<std::string> VdiParent(const ImageBytes& file) {
  std::array<uint8_t, ImageTypeAt + 4> header{};
  if (!file.ReadAt(0, header)) return std::nullopt;
  const auto type = static_cast<uint32_t>(LittleEndianField(header, ImageTypeAt, 4));
  if (type != TypeDifferencing && type != TypeUndo) return std::nullopt;
  return "a differencing VDI: its sectors lie partly in a parent image, which the scan never opens";
}

ContainerOpening ReadVdi(const ImageBytes& file) {
  std::array<uint8_t, HeaderBytes> header{};
  if (!file.ReadAt(0, header)) return ContainerOpening::Unreadable("a VDI image shorter than its header");
  const auto version = static_cast<uint32_t>(LittleEndianField(header, VersionAt, 4));
  if (version != Version11) {
    return ContainerOpening::Unreadable("a VDI image of version " + std::to_string(version >> 16) + "." +
                                        std::to_string(version & 0xFFFF) + ": only version 1.1 is read");
  }
  const auto type = static_cast<uint32_t>(LittleEndianField(header, ImageTypeAt, 4));
  if (auto parent = VdiParent(file)) return ContainerOpening::Unreadable(std::move(*parent));
  if (type != TypeDynamic && type != TypeStatic) {
    return ContainerOpening::Unreadable("a VDI image of type " + std::to_string(type));
  }
  if (LittleEndianField(header, SectorSizeAt, 4) != Sector) {
    return ContainerOpening::Unreadable("a VDI image whose sectors are not 512 bytes");
  }
  const uint64_t block_bytes = LittleEndianField(header, BlockSizeAt, 4);
  const uint64_t extra = LittleEndianField(header, BlockExtraAt, 4);
  if (block_bytes == 0 || block_bytes % Sector != 0 || block_bytes > LargestUnit || extra > LargestUnit) {
    return ContainerOpening::Unreadable("a VDI image with blocks of " + std::to_string(block_bytes) + " bytes");
  }
  const uint64_t size = LittleEndianField(header, DiskSizeAt, 8) / Sector * Sector;
  const uint64_t blocks = LittleEndianField(header, BlocksAt, 4);
  if (size > LargestDisk || UnitsFor(size, block_bytes) > blocks) {
    return ContainerOpening::Unreadable("a VDI image whose block map is too short for its disk");
  }
  const uint64_t map_at = LittleEndianField(header, BlockMapAt, 4);
  if (map_at > file.Size() || (file.Size() - map_at) / 4 < UnitsFor(size, block_bytes)) {
    return ContainerOpening::Unreadable("a VDI image whose block map runs past the file's end");
  }
  const uint64_t data_at = LittleEndianField(header, DataAt, 4);
  return {std::make_unique<VdiDisk>(file, size, block_bytes, extra, map_at, data_at), {}, false};
}

}  // namespace zv::scan
