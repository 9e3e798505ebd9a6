/*
 * Turns a read of any byte range of the virtual disk into reads of single units, which the
 * container format's ReadUnit answers. A format in turn calls back here to fetch one table entry
 * from the file or to get bytes out of a compressed unit. The last inflated unit stays in a member
 * shared by successive reads, so one object must not be read from two threads at once.
 */
#include "scan/mapped_disk.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "scan/container_fields.h"

namespace zv::scan {

bool MappedDisk::ReadAt(uint64_t offset, std::span<uint8_t> into) const {
  // Comparing the offset first keeps the subtraction from wrapping.
  if (offset > size_ || into.size() > size_ - offset) return false;
  std::size_t done = 0;
  while (done < into.size()) {
    const uint64_t at = offset + done;
    const uint64_t within = at % unit_bytes_;
    // With 65536-byte units, 1024 bytes at 65000 become 536 bytes of unit 0 and 488 of unit 1.
    const auto length = static_cast<std::size_t>(std::min<uint64_t>(unit_bytes_ - within, into.size() - done));
    if (!ReadUnit(at / unit_bytes_, within, into.subspan(done, length))) return false;
    done += length;
  }
  return true;
}

std::optional<uint64_t> MappedDisk::BigEndianAt(uint64_t offset, std::size_t width) const {
  std::array<uint8_t, 8> bytes{};
  if (!file_.ReadAt(offset, std::span(bytes.data(), width))) return std::nullopt;
  return BigEndianField(bytes, 0, width);
}

std::optional<uint64_t> MappedDisk::LittleEndianAt(uint64_t offset, std::size_t width) const {
  std::array<uint8_t, 8> bytes{};
  if (!file_.ReadAt(offset, std::span(bytes.data(), width))) return std::nullopt;
  return LittleEndianField(bytes, 0, width);
}

bool MappedDisk::ReadCompressed(uint64_t offset, uint64_t stored, DeflateWrapping wrapping, uint64_t within,
                                std::span<uint8_t> into) const {
  if (inflated_.offset != offset) {
    // Forgotten before the buffer is overwritten, so that a failure below cannot leave the old
    // offset matching wrong bytes.
    inflated_.offset.reset();
    if (offset >= file_.Size()) return false;
    // A stream a little longer than the unit still fits (stored blocks of
    // incompressible data); one longer than that is no unit of ours.
    const uint64_t length = std::min({stored, file_.Size() - offset, 2 * unit_bytes_ + 4096});
    std::vector<uint8_t> packed(static_cast<std::size_t>(length));
    if (!file_.ReadAt(offset, packed)) return false;
    inflated_.bytes.resize(static_cast<std::size_t>(unit_bytes_));
    const auto produced = Inflate(packed, inflated_.bytes, wrapping);
    if (!produced) return false;
    // Cut to what the stream gave, so the check below refuses bytes it never produced.
    inflated_.bytes.resize(*produced);
    inflated_.offset = offset;
  }
  if (within > inflated_.bytes.size() || into.size() > inflated_.bytes.size() - within) return false;
  std::memcpy(into.data(), inflated_.bytes.data() + within, into.size());
  return true;
}

}  // namespace zv::scan
