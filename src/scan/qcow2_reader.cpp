// qcow2, versions 2 and 3: a header, a one-level table (L1) of second-level
// tables (L2), whose entries place each cluster in the file, mark it zeros
// (version 3), or hold it deflated. Refcounts only matter to a writer. An
// overlay over a backing file is not read: the clusters it leaves to that
// file are not in it. All fields big-endian.
#include <algorithm>
#include <array>
#include <string>

#include "scan/container_fields.h"
#include "scan/container_reader.h"
#include "scan/mapped_disk.h"

namespace zv::scan {
namespace {

constexpr std::size_t HeaderBytesV2 = 72;
constexpr std::size_t HeaderBytesV3 = 104;
constexpr std::size_t VersionAt = 4;            // 4 bytes
constexpr std::size_t BackingOffsetAt = 8;      // 8 bytes: where the backing file's name lies; 0: none
constexpr std::size_t ClusterBitsAt = 20;       // 4 bytes
constexpr std::size_t SizeAt = 24;              // 8 bytes
constexpr std::size_t CryptMethodAt = 32;       // 4 bytes
constexpr std::size_t L1EntriesAt = 36;         // 4 bytes
constexpr std::size_t L1OffsetAt = 40;          // 8 bytes
constexpr std::size_t IncompatibleAt = 72;      // 8 bytes (version 3)
constexpr std::size_t HeaderLengthAt = 100;     // 4 bytes (version 3)
constexpr std::size_t CompressionTypeAt = 104;  // 1 byte, when the header is that long
// Incompatible features a reader may ignore: a dirty image's refcounts and
// a corrupt-marked image's allocations only matter to a writer.
constexpr uint64_t DirtyOrCorrupt = 0b11;
constexpr uint32_t SmallestClusterBits = 9;
constexpr uint32_t LargestClusterBits = 21;
constexpr uint64_t EntryBytes = 8;
// An L1 or a standard L2 entry: the host offset, cluster-aligned, in bits 9 to 55.
constexpr uint64_t OffsetMask = 0x00FFFFFFFFFFFE00;
constexpr uint64_t Compressed = uint64_t{1} << 62;
constexpr uint64_t ReadsAsZeros = 1;
constexpr uint64_t Sector = 512;

class Qcow2Disk final : public MappedDisk {
 public:
  Qcow2Disk(const ImageBytes& file, uint64_t size, uint32_t cluster_bits, uint64_t l1_at)
      : MappedDisk(file, size, uint64_t{1} << cluster_bits), cluster_bits_(cluster_bits), l1_at_(l1_at) {}

 private:
  bool ReadUnit(uint64_t unit, uint64_t within, std::span<uint8_t> into) const override {
    const uint64_t l2_entries = UnitBytes() / EntryBytes;
    const auto l1 = BigEndianAt(l1_at_ + unit / l2_entries * EntryBytes, EntryBytes);
    if (!l1) return false;
    const uint64_t l2_at = *l1 & OffsetMask;
    if (l2_at == 0) return Zeros(into);
    if (l2_at % UnitBytes() != 0) return false;
    const auto l2 = BigEndianAt(l2_at + unit % l2_entries * EntryBytes, EntryBytes);
    if (!l2) return false;
    if ((*l2 & Compressed) != 0) {
      // The host offset in the low bits, then the count of 512-byte
      // sectors beyond the first that the stream touches.
      const uint32_t offset_bits = 62 - (cluster_bits_ - 8);
      const uint64_t offset = *l2 & ((uint64_t{1} << offset_bits) - 1);
      const uint64_t sectors = ((*l2 >> offset_bits) & ((uint64_t{1} << (cluster_bits_ - 8)) - 1)) + 1;
      const uint64_t stored = sectors * Sector - offset % Sector;
      return ReadCompressed(offset, stored, DeflateWrapping::Raw, within, into);
    }
    if ((*l2 & ReadsAsZeros) != 0) return Zeros(into);
    const uint64_t at = *l2 & OffsetMask;
    if (at == 0) return Zeros(into);
    if (at % UnitBytes() != 0) return false;
    return File().ReadAt(at + within, into);
  }

  uint32_t cluster_bits_;
  uint64_t l1_at_;
};

}  // namespace

std::optional<std::string> Qcow2Parent(const ImageBytes& file) {
  std::array<uint8_t, BackingOffsetAt + 8> header{};
  if (!file.ReadAt(0, header) || BigEndianField(header, BackingOffsetAt, 8) == 0) return std::nullopt;
  return "a differencing qcow2 image over a backing file: its sectors lie partly in a parent image, which the scan "
         "never opens";
}

ContainerOpening ReadQcow2(const ImageBytes& file) {
  std::array<uint8_t, HeaderBytesV3 + 1> header{};
  const auto head = std::span(header.data(), static_cast<std::size_t>(std::min<uint64_t>(header.size(), file.Size())));
  if (head.size() < HeaderBytesV2 || !file.ReadAt(0, head)) {
    return ContainerOpening::Unreadable("a qcow2 image shorter than its header");
  }
  const uint64_t version = BigEndianField(header, VersionAt, 4);
  if (auto parent = Qcow2Parent(file)) return ContainerOpening::Unreadable(std::move(*parent));
  // What only qemu's own driver reads: the disk's key, a data file beside
  // the image, other compression, subclusters, features of later versions.
  if (BigEndianField(header, CryptMethodAt, 4) != 0) return ContainerOpening::Elsewhere();
  if (version >= 3) {
    if (head.size() < HeaderBytesV3) return ContainerOpening::Unreadable("a qcow2 image shorter than its header");
    if ((BigEndianField(header, IncompatibleAt, 8) & ~DirtyOrCorrupt) != 0) return ContainerOpening::Elsewhere();
    if (BigEndianField(header, HeaderLengthAt, 4) > CompressionTypeAt && head.size() > CompressionTypeAt &&
        header[CompressionTypeAt] != 0) {
      return ContainerOpening::Elsewhere();
    }
  }
  const auto cluster_bits = static_cast<uint32_t>(BigEndianField(header, ClusterBitsAt, 4));
  if (cluster_bits < SmallestClusterBits || cluster_bits > LargestClusterBits) {
    return ContainerOpening::Unreadable("a qcow2 image with clusters of 2^" + std::to_string(cluster_bits) + " bytes");
  }
  const uint64_t size = BigEndianField(header, SizeAt, 8) / Sector * Sector;
  if (size > LargestDisk) return ContainerOpening::Unreadable("a qcow2 image of " + std::to_string(size) + " bytes: too large");
  const uint64_t cluster = uint64_t{1} << cluster_bits;
  const uint64_t l1_needed = UnitsFor(UnitsFor(size, cluster), cluster / EntryBytes);
  if (BigEndianField(header, L1EntriesAt, 4) < l1_needed) {
    return ContainerOpening::Unreadable("a qcow2 image whose L1 table is too short for its disk");
  }
  const uint64_t l1_at = BigEndianField(header, L1OffsetAt, 8);
  if (l1_at % cluster != 0) return ContainerOpening::Unreadable("a qcow2 image whose L1 table is not on a cluster");
  // Only the entries of the disk's clusters are ever read: those must be there.
  if (l1_at > file.Size() || (file.Size() - l1_at) / EntryBytes < l1_needed) {
    return ContainerOpening::Unreadable("a qcow2 image whose L1 table runs past the file's end");
  }
  return {std::make_unique<Qcow2Disk>(file, size, cluster_bits, l1_at), {}, false};
}

}  // namespace zv::scan
