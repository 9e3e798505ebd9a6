// A container's disk cut into equal units (VHD and VDI blocks, qcow2
// clusters, VMDK grains), each found through the container's tables: the
// one shape all the formats the scan reads share. A request is split at the
// units' edges and each piece asked of the format; table entries are read
// from the file when needed, never loaded whole, so that memory does not
// follow what a header claims.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "scan/image_bytes.h"
#include "scan/inflate_stream.h"

namespace zv::scan {

// Most a unit may be: the largest cluster qcow2 allows, and far above what
// the writers of the other formats make (1 MiB VDI blocks, 2 MiB VHD
// blocks, 64 KiB VMDK grains). A compressed unit is inflated into memory
// of this size at most.
inline constexpr uint64_t LargestUnit = uint64_t{2} << 20;
// Most a disk may be: no format here counts past it, and sums of offsets
// under it cannot overflow.
inline constexpr uint64_t LargestDisk = uint64_t{1} << 56;

// One reader serves one thread: the last unit inflated is kept in a member
// that a const ReadAt changes.
class MappedDisk : public ImageBytes {
 public:
  // `size` is at most LargestDisk and `unit_bytes` at most LargestUnit.
  MappedDisk(const ImageBytes& file, uint64_t size, uint64_t unit_bytes)
      : file_(file), size_(size), unit_bytes_(unit_bytes) {}

  uint64_t Size() const final { return size_; }
  bool ReadAt(uint64_t offset, std::span<uint8_t> into) const final;

 protected:
  // `into` lies within unit `unit`, starting `within` bytes into it.
  virtual bool ReadUnit(uint64_t unit, uint64_t within, std::span<uint8_t> into) const = 0;

  static bool Zeros(std::span<uint8_t> into) {
    std::fill(into.begin(), into.end(), 0);
    return true;
  }
  const ImageBytes& File() const { return file_; }
  uint64_t UnitBytes() const { return unit_bytes_; }
  // A table entry of `width` bytes at `offset` of the file; nothing past
  // its end.
  std::optional<uint64_t> BigEndianAt(uint64_t offset, std::size_t width) const;
  std::optional<uint64_t> LittleEndianAt(uint64_t offset, std::size_t width) const;
  // A unit kept compressed: at most `stored` bytes at `offset` (fewer when
  // the file ends first), inflated to at least `within` + `into.size()`
  // bytes. The last one inflated is kept: the scan reads a unit's sectors
  // one after another.
  bool ReadCompressed(uint64_t offset, uint64_t stored, DeflateWrapping wrapping, uint64_t within,
                      std::span<uint8_t> into) const;

 private:
  const ImageBytes& file_;
  uint64_t size_;
  uint64_t unit_bytes_;
  struct Inflated {
    std::optional<uint64_t> offset;
    std::vector<uint8_t> bytes;
  };
  mutable Inflated inflated_;
};

}  // namespace zv::scan
