// VMDK hosted sparse extents, as monolithicSparse and streamOptimized disks
// are: a 512-byte header, the descriptor embedded after it, a grain
// directory of grain tables whose 32-bit entries give each grain's sector
// in the file. A streamOptimized disk deflates each grain (behind a marker
// giving its length) and writes its directory at the end, in a footer that
// repeats the header. A descriptor file naming other extents (flat, split,
// devices), and an extent of such a disk, are left to qemu's driver: the
// descriptor embedded in the sparse file tells which it is. All fields
// little-endian.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "scan/container_fields.h"
#include "scan/container_reader.h"
#include "scan/mapped_disk.h"

namespace zv::scan {
namespace {

constexpr std::size_t HeaderBytes = 512;
constexpr std::string_view Magic = "KDMV";
constexpr std::string_view DescriptorStart = "# Disk DescriptorFile";
constexpr std::size_t VersionAt = 4;          // 4 bytes
constexpr std::size_t FlagsAt = 8;            // 4 bytes
constexpr std::size_t CapacityAt = 12;        // 8 bytes, in sectors
constexpr std::size_t GrainSizeAt = 20;       // 8 bytes, in sectors
constexpr std::size_t DescriptorAt = 28;      // 8 bytes, in sectors; 0: none embedded
constexpr std::size_t DescriptorSizeAt = 36;  // 8 bytes, in sectors
constexpr std::size_t TableEntriesAt = 44;    // 4 bytes: entries a grain table
constexpr std::size_t DirectoryAt = 56;       // 8 bytes, in sectors
constexpr std::size_t LineEndsAt = 73;        // "\n \r\n", as written
constexpr std::size_t CompressionAt = 77;     // 2 bytes
constexpr std::string_view LineEnds = "\n \r\n";
constexpr uint32_t FlagLineEndTest = 1u << 0;
constexpr uint32_t FlagZeroGrains = 1u << 2;
constexpr uint32_t FlagCompressed = 1u << 16;
constexpr uint32_t FlagMarkers = 1u << 17;
constexpr uint64_t CompressionDeflate = 1;
constexpr uint64_t DirectoryAtEnd = 0xFFFFFFFFFFFFFFFF;
// The footer's header lies before the end-of-stream marker.
constexpr uint64_t FooterFromEnd = 1024;
constexpr uint64_t GrainEntryZeros = 1;
constexpr uint64_t LargestTable = 1 << 16;
constexpr uint64_t MarkerBytes = 12;  // the grain's first sector (8), the stream's length (4)
constexpr uint64_t Sector = 512;
// An embedded descriptor is a few lines; the type is among the first.
constexpr uint64_t DescriptorBytes = 64 * 1024;

// The parent's content ID of a disk that lies over none.
constexpr std::string_view NoParent = "ffffffff";

// The disk types whose sparse file is the whole disk.
constexpr std::string_view WholeDiskTypes[] = {"monolithicSparse", "streamOptimized"};

// The descriptor: the file itself when it is a text descriptor, else the
// one embedded in the sparse extent; empty when there is none.
std::string DescriptorText(const ImageBytes& file) {
  std::array<uint8_t, HeaderBytes> header{};
  const auto head = std::span(header.data(), static_cast<std::size_t>(std::min<uint64_t>(HeaderBytes, file.Size())));
  if (!file.ReadAt(0, head)) return {};
  uint64_t at = 0;
  uint64_t length = std::min(DescriptorBytes, file.Size());
  if (TextField(head, 0, Magic)) {
    if (head.size() < HeaderBytes) return {};
    const uint64_t sector = LittleEndianField(header, DescriptorAt, 8);
    const uint64_t sectors = LittleEndianField(header, DescriptorSizeAt, 8);
    if (sector == 0 || sector > file.Size() / Sector || sectors > DescriptorBytes / Sector) return {};
    at = sector * Sector;
    length = std::min(sectors * Sector, file.Size() - at);
  } else if (!TextField(head, 0, DescriptorStart)) {
    return {};
  }
  std::string text(static_cast<std::size_t>(length), '\0');
  if (!file.ReadAt(at, std::span(reinterpret_cast<uint8_t*>(text.data()), text.size()))) return {};
  return text;
}

// The value a descriptor's line `key = value` or `key = "value"` gives;
// nothing when no line has the key.
std::optional<std::string> DescriptorValue(std::string_view text, std::string_view key) {
  for (std::size_t line = 0; line < text.size();) {
    std::size_t end = text.find('\n', line);
    if (end == std::string::npos) end = text.size();
    std::string_view words = text.substr(line, end - line);
    line = end + 1;
    const auto skip_blanks = [&] {
      while (!words.empty() && (words.front() == ' ' || words.front() == '\t' || words.front() == '\r')) {
        words.remove_prefix(1);
      }
    };
    const auto trim_end = [&] {
      while (!words.empty() && (words.back() == ' ' || words.back() == '\t' || words.back() == '\r')) {
        words.remove_suffix(1);
      }
    };
    skip_blanks();
    if (!words.starts_with(key)) continue;
    words.remove_prefix(key.size());
    skip_blanks();
    if (!words.starts_with('=')) continue;
    words.remove_prefix(1);
    skip_blanks();
    trim_end();
    if (!words.starts_with('"')) return std::string(words);
    const auto close = words.find('"', 1);
    if (close == std::string_view::npos) continue;
    return std::string(words.substr(1, close - 1));
  }
  return std::nullopt;
}

class SparseVmdk final : public MappedDisk {
 public:
  SparseVmdk(const ImageBytes& file, uint64_t size, uint64_t grain_bytes, uint64_t table_entries,
             uint64_t directory_at, uint32_t flags)
      : MappedDisk(file, size, grain_bytes), table_entries_(table_entries), directory_at_(directory_at),
        flags_(flags) {}

 private:
  bool ReadUnit(uint64_t unit, uint64_t within, std::span<uint8_t> into) const override {
    const auto table = LittleEndianAt(directory_at_ + unit / table_entries_ * 4, 4);
    if (!table) return false;
    if (*table == 0) return Zeros(into);
    const auto grain = LittleEndianAt(*table * Sector + unit % table_entries_ * 4, 4);
    if (!grain) return false;
    if (*grain == 0 || (*grain == GrainEntryZeros && (flags_ & FlagZeroGrains) != 0)) return Zeros(into);
    const uint64_t at = *grain * Sector;
    if ((flags_ & FlagCompressed) == 0) return File().ReadAt(at + within, into);
    if ((flags_ & FlagMarkers) == 0) {
      return ReadCompressed(at, File().Size(), DeflateWrapping::Zlib, within, into);
    }
    const auto stored = LittleEndianAt(at + 8, 4);
    return stored && ReadCompressed(at + MarkerBytes, *stored, DeflateWrapping::Zlib, within, into);
  }

  uint64_t table_entries_;
  uint64_t directory_at_;
  uint32_t flags_;
};

}  // namespace

std::optional<std::string> VmdkParent(const ImageBytes& file) {
  // A snapshot says which disk it lies over by that disk's content ID.
  auto parent = DescriptorValue(DescriptorText(file), "parentCID");
  if (!parent) return std::nullopt;
  std::transform(parent->begin(), parent->end(), parent->begin(),
                 [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  if (*parent == NoParent) return std::nullopt;
  return "a differencing VMDK (a snapshot): its sectors lie partly in a parent image, which the scan never opens";
}

ContainerOpening ReadVmdk(const ImageBytes& file) {
  std::array<uint8_t, HeaderBytes> header{};
  const auto head = std::span(header.data(), static_cast<std::size_t>(std::min<uint64_t>(HeaderBytes, file.Size())));
  if (!file.ReadAt(0, head)) return ContainerOpening::Unreadable("cannot be read");
  // A text descriptor names its extents: other files, which qemu's driver
  // opens when they lie beside it.
  if (!TextField(head, 0, Magic)) return ContainerOpening::Elsewhere();
  if (head.size() < HeaderBytes) return ContainerOpening::Unreadable("a VMDK sparse extent shorter than its header");
  // An extent whose own descriptor does not call it a whole disk is one
  // piece of a disk that a descriptor file elsewhere puts together.
  if (auto parent = VmdkParent(file)) return ContainerOpening::Unreadable(std::move(*parent));
  const std::string type = DescriptorValue(DescriptorText(file), "createType").value_or("");
  if (std::find(std::begin(WholeDiskTypes), std::end(WholeDiskTypes), type) == std::end(WholeDiskTypes)) {
    return ContainerOpening::Elsewhere();
  }
  if (LittleEndianField(header, DirectoryAt, 8) == DirectoryAtEnd) {
    if (file.Size() < FooterFromEnd + HeaderBytes || !file.ReadAt(file.Size() - FooterFromEnd, header) ||
        !TextField(header, 0, Magic)) {
      return ContainerOpening::Unreadable("a streamOptimized VMDK without its footer");
    }
  }
  const uint64_t version = LittleEndianField(header, VersionAt, 4);
  if (version < 1 || version > 3) {
    return ContainerOpening::Unreadable("a VMDK sparse extent of version " + std::to_string(version));
  }
  const auto flags = static_cast<uint32_t>(LittleEndianField(header, FlagsAt, 4));
  if ((flags & FlagLineEndTest) != 0 && !TextField(header, LineEndsAt, LineEnds)) {
    return ContainerOpening::Unreadable("a VMDK whose line-end test bytes are changed: copied as text");
  }
  if ((flags & FlagCompressed) != 0 && LittleEndianField(header, CompressionAt, 2) != CompressionDeflate) {
    return ContainerOpening::Elsewhere();
  }
  const uint64_t grain_sectors = LittleEndianField(header, GrainSizeAt, 8);
  if (grain_sectors == 0 || grain_sectors > LargestUnit / Sector) {
    return ContainerOpening::Unreadable("a VMDK with grains of " + std::to_string(grain_sectors) + " sectors");
  }
  const uint64_t table_entries = LittleEndianField(header, TableEntriesAt, 4);
  if (table_entries == 0 || table_entries > LargestTable) {
    return ContainerOpening::Unreadable("a VMDK with grain tables of " + std::to_string(table_entries) + " entries");
  }
  const uint64_t capacity = LittleEndianField(header, CapacityAt, 8);
  if (capacity > LargestDisk / Sector) {
    return ContainerOpening::Unreadable("a VMDK of " + std::to_string(capacity) + " sectors: too large");
  }
  const uint64_t size = capacity * Sector;
  const uint64_t grain_bytes = grain_sectors * Sector;
  const uint64_t tables = UnitsFor(UnitsFor(size, grain_bytes), table_entries);
  const uint64_t directory_sector = LittleEndianField(header, DirectoryAt, 8);
  if (directory_sector > file.Size() / Sector || (file.Size() - directory_sector * Sector) / 4 < tables) {
    return ContainerOpening::Unreadable("a VMDK whose grain directory runs past the file's end");
  }
  return {std::make_unique<SparseVmdk>(file, size, grain_bytes, table_entries, directory_sector * Sector, flags), {},
          false};
}

}  // namespace zv::scan
