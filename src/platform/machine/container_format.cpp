/*
 * Tells a disk image's container from the first and last 512 bytes of the file, and reads the few
 * header fields the rest of the platform needs. The decision itself works on a probe in memory;
 * the file functions fill such a probe from disk, and the check after a guest's write builds one
 * from the new bytes and the old file. Two further functions look inside VMDK descriptors and
 * qcow2 headers for names of other files that do not lie beside the image.
 */
#include "platform/machine/container_format.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "platform/machine/byte_fields.h"

namespace zv::machine {
namespace {

// VHD footer (all fields big-endian).
constexpr std::size_t VhdCookieAt = 0;        // "conectix"
constexpr std::size_t VhdCreatorAt = 28;      // 4 characters
constexpr std::size_t VhdDataOffsetAt = 16;   // 8 bytes: where a dynamic VHD's header lies
constexpr std::size_t VhdCurrentSizeAt = 48;  // 8 bytes
constexpr std::size_t VhdGeometryAt = 56;     // cylinders (2), heads (1), sectors (1)
constexpr std::size_t VhdDiskTypeAt = 60;     // 4 bytes: VhdTypeFixed, ...
constexpr std::string_view VhdCookie = "conectix";

constexpr std::string_view QcowMagic = "QFI\xFB";  // then the version, big-endian
constexpr std::string_view VmdkSparseMagic = "KDMV";  // 0x564D444B little-endian
constexpr std::string_view VmdkDescriptorStart = "# Disk DescriptorFile";
// VDI: a text banner, then at 40h the signature BEDA107Fh little-endian.
constexpr std::size_t VdiSignatureAt = 0x40;
// Held in file order, so it is compared byte by byte without regard to the host's byte order.
constexpr uint8_t VdiSignature[4] = {0x7F, 0x10, 0xDA, 0xBE};

// A signature looked for at offset `at`. A magic that contains a NUL needs its length spelled out,
// as "QED\0" does with 4, or the view would stop before the NUL.
struct ForeignHeader {
  std::size_t at;
  std::string_view magic;
  std::string_view name;
};
// Headers of formats QEMU knows and the virtual PC does not take.
constexpr ForeignHeader ForeignHeaders[] = {
    {0, "vhdxfile", "a VHDX image"},
    {0, std::string_view("QED\0", 4), "a QED image"},
    {0, "Bochs Virtual HD Image", "a Bochs growing image"},
    {0, "WithoutFreeSpace", "a Parallels image"},
    {0, "WithouFreSpacExt", "a Parallels image"},
};

// Has a value only for a full 512 bytes that start with the cookie. BigEndianField checks no
// bounds, so this test is what allows the footer's fields to be read at fixed offsets.
std::optional<uint32_t> VhdDiskType(std::span<const uint8_t> footer) {
  if (footer.size() < VhdFooterBytes || !TextField(footer, VhdCookieAt, VhdCookie)) return std::nullopt;
  return static_cast<uint32_t>(BigEndianField(footer, VhdDiskTypeAt, 4));
}

bool IsQcow2(std::span<const uint8_t> head) {
  // The version takes bytes 4 to 7, so eight bytes must be there before it is read.
  if (!TextField(head, 0, QcowMagic) || head.size() < 8) return false;
  const uint64_t version = BigEndianField(head, 4, 4);
  return version == 2 || version == 3;
}

std::optional<std::string_view> ForeignName(const ContainerProbe& probe) {
  for (const ForeignHeader& header : ForeignHeaders) {
    if (TextField(probe.head, header.at, header.magic)) return header.name;
  }
  if (TextField(probe.head, 0, QcowMagic) && !IsQcow2(probe.head)) return "a qcow image of another version than 2 or 3";
  return std::nullopt;
}

}  // namespace

// The order decides when several signatures fit: those at the front of the file come before the
// VHD footer, which may be found at the end only, and foreign headers come after both. Raw is what
// remains when nothing matched, so an empty file is raw too.
ContainerFormat DetectContainer(const ContainerProbe& probe) {
  const auto head = probe.head;
  if (IsQcow2(head)) return ContainerFormat::Qcow2;
  if (TextField(head, 0, VmdkSparseMagic) || TextField(head, 0, VmdkDescriptorStart)) return ContainerFormat::Vmdk;
  // The signature ends at byte 44h, so a file shorter than 68 bytes cannot be a VDI.
  if (head.size() >= VdiSignatureAt + 4 &&
      std::equal(std::begin(VdiSignature), std::end(VdiSignature), head.begin() + VdiSignatureAt)) {
    return ContainerFormat::Vdi;
  }
  // A dynamic VHD carries a copy of its footer at the start; a fixed one
  // only at the end, after the raw sectors.
  for (auto footer : {head, probe.tail}) {
    const auto type = VhdDiskType(footer);
    // Without a footer here, or with a disk type not listed below, the search goes on to the tail
    // and then to the foreign headers.
    if (!type) continue;
    if (*type == VhdTypeFixed) return ContainerFormat::VhdFixed;
    if (*type == VhdTypeDynamic || *type == VhdTypeDifferencing) return ContainerFormat::VhdDynamic;
  }
  if (ForeignName(probe)) return ContainerFormat::Unsupported;
  return ContainerFormat::Raw;
}

// Unsupported has no entry in ContainerNames, so its name is not one that machine.toml's list
// offers.
std::string_view ContainerName(ContainerFormat format) {
  switch (format) {
    case ContainerFormat::Raw: return ContainerNames[0];
    case ContainerFormat::VhdFixed:
    case ContainerFormat::VhdDynamic: return ContainerNames[1];
    case ContainerFormat::Qcow2: return ContainerNames[2];
    case ContainerFormat::Vmdk: return ContainerNames[3];
    case ContainerFormat::Vdi: return ContainerNames[4];
    case ContainerFormat::Unsupported: return "unsupported";
  }
  return ContainerNames[0];
}

std::string_view UnsupportedFormatName(const ContainerProbe& probe) {
  return ForeignName(probe).value_or("an image of an unknown format");
}

std::string_view QemuDriverName(ContainerFormat format) {
  switch (format) {
    case ContainerFormat::VhdFixed:
    case ContainerFormat::VhdDynamic: return "vpc";
    default: return ContainerName(format);
  }
}

std::optional<VhdFooterInfo> ReadVhdFooter(std::span<const uint8_t> footer) {
  if (!VhdDiskType(footer)) return std::nullopt;
  VhdFooterInfo info;
  info.creator.assign(footer.begin() + VhdCreatorAt, footer.begin() + VhdCreatorAt + 4);
  info.disk_type = *VhdDiskType(footer);
  info.data_offset = BigEndianField(footer, VhdDataOffsetAt, 8);
  info.current_size = BigEndianField(footer, VhdCurrentSizeAt, 8);
  // The bytes 03 FF 10 3F give 1023 cylinders, 16 heads and 63 sectors a track.
  info.cylinders = static_cast<uint16_t>(BigEndianField(footer, VhdGeometryAt, 2));
  info.heads = footer[VhdGeometryAt + 2];
  info.sectors_per_track = footer[VhdGeometryAt + 3];
  return info;
}

}  // namespace zv::machine

namespace zv::machine {
namespace {

// A name another file gives for a file: one beside it, never a path.
bool BesideIt(const std::string& name) {
  // A colon is refused as well as a slash, because qemu reads the text before a colon as a
  // protocol, as in "json:".
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find(':') == std::string::npos;
}

// The first and the last sector of a file.
struct FileProbe {
  // Only the first `size` bytes of each array count. The two overlap in a file under 1024 bytes:
  // one of 700 has bytes 0 to 511 in the head and 188 to 699 in the tail.
  std::array<uint8_t, VhdFooterBytes> head{};
  std::array<uint8_t, VhdFooterBytes> tail{};
  std::size_t size = 0;

  // The spans point into this object, which must outlive the probe it returns.
  ContainerProbe Probe() const { return {std::span(head.data(), size), std::span(tail.data(), size)}; }
};

std::optional<FileProbe> ReadFileProbe(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const auto end = static_cast<uint64_t>(in.tellg());
  FileProbe probe;
  probe.size = static_cast<std::size_t>(std::min<uint64_t>(end, VhdFooterBytes));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(probe.head.data()), static_cast<std::streamsize>(probe.size));
  in.seekg(static_cast<std::streamoff>(end - probe.size));
  in.read(reinterpret_cast<char*>(probe.tail.data()), static_cast<std::streamsize>(probe.size));
  // A failed seek or read leaves the stream failed, so this one test covers the steps above. An
  // empty file passes it, with a size of 0.
  if (!in) return std::nullopt;
  return probe;
}

}  // namespace

std::optional<ContainerFormat> DetectContainerFile(const std::filesystem::path& file) {
  const auto probe = ReadFileProbe(file);
  if (!probe) return std::nullopt;
  return DetectContainer(probe->Probe());
}

bool WriteReachesContainerProbe(uint64_t file_size, uint64_t offset, uint64_t length) {
  if (length == 0 || file_size == 0) return false;
  const uint64_t probe_bytes = std::min<uint64_t>(file_size, VhdFooterBytes);
  // The end is exclusive: in a file of 1048576 bytes the tail starts at 1048064, so 64 bytes
  // written at 1048000 stop just short of it and 65 reach it.
  return offset < probe_bytes || offset + length > file_size - probe_bytes;
}

std::optional<ContainerFormat> ImageFormat(std::optional<ContainerFormat> pinned, const std::filesystem::path& image) {
  // A pinned format is returned without opening the file, so it holds even for an image that
  // cannot be read.
  if (pinned) return pinned;
  return DetectContainerFile(image);
}

std::optional<ContainerFormat> DetectContainerAfterWrite(uint64_t file_size, uint64_t offset,
                                                         std::span<const uint8_t> bytes, const FileReader& read) {
  FileProbe probe;
  probe.size = static_cast<std::size_t>(std::min<uint64_t>(file_size, VhdFooterBytes));
  // Each of the probe's two windows takes the part of the write it
  // overlaps; the rest, before and after that part, comes from the file.
  const auto fill = [&](std::span<uint8_t> window, uint64_t window_at) {
    const uint64_t end = window_at + window.size();
    // Clamping gives the part of the window the write covers. For a window at 0 and 50 bytes
    // written at 100, `from` is 100 and `to` 150, so bytes 0 to 99 and 150 to 511 come from the
    // file. A write wholly outside the window leaves the two equal, and one read fetches the whole
    // window.
    const uint64_t from = std::clamp(offset, window_at, end);
    const uint64_t to = std::clamp<uint64_t>(offset + bytes.size(), from, end);
    if (from > window_at && !read(window_at, window.first(from - window_at))) return false;
    for (uint64_t at = from; at < to; ++at) window[at - window_at] = bytes[at - offset];
    return to == end || read(to, window.subspan(to - window_at));
  };
  if (!fill(std::span(probe.head.data(), probe.size), 0)) return std::nullopt;
  // `probe.size` is at most the file's size, so the tail's offset cannot wrap below zero.
  if (!fill(std::span(probe.tail.data(), probe.size), file_size - probe.size)) return std::nullopt;
  return DetectContainer(probe.Probe());
}

std::optional<std::string> VmdkExtentOutsideFolder(const std::filesystem::path& file) {
  // A descriptor is a short text file; more than this is no descriptor.
  constexpr std::size_t DescriptorBytes = 64 * 1024;
  std::ifstream in(file, std::ios::binary);
  std::string text(DescriptorBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer ends the read early, and gcount tells how much arrived. For a
  // file that did not open it is 0, and the empty text fails the test below.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (!text.starts_with(VmdkDescriptorStart)) return std::nullopt;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    const auto word = line.substr(first);
    // Only extent lines name files, and they begin with an access word, as in: RW 204800 FLAT
    // "disk-flat.vmdk" 0.
    if (!word.starts_with("RW") && !word.starts_with("RDONLY") && !word.starts_with("NOACCESS")) continue;
    const auto open = word.find('"');
    // Without an opening quote the second search must be skipped, since npos + 1 wraps to 0 and
    // would search from the start of the line.
    const auto close = open == std::string_view::npos ? open : word.find('"', open + 1);
    // No quoted name can be checked here, so the whole line is handed back as the finding.
    if (close == std::string_view::npos) return std::string(word);
    const std::string name(word.substr(open + 1, close - open - 1));
    if (!BesideIt(name)) return name;
  }
  return std::nullopt;
}

std::optional<std::string> QcowBackingOutsideFolder(const std::filesystem::path& file) {
  constexpr std::size_t BackingOffsetAt = 8;  // 8 bytes, big-endian
  constexpr std::size_t BackingSizeAt = 16;   // 4 bytes
  constexpr uint32_t LongestName = 1023;      // what qemu itself allows
  const auto probe = ReadFileProbe(file);
  // The two backing fields end at byte 20, so a shorter header has nothing to read.
  if (!probe || !IsQcow2(probe->Probe().head) || probe->size < 20) return std::nullopt;
  const auto head = probe->Probe().head;
  const uint64_t offset = BigEndianField(head, BackingOffsetAt, 8);
  const auto size = static_cast<uint32_t>(BigEndianField(head, BackingSizeAt, 4));
  if (offset == 0 || size == 0) return std::nullopt;
  // The result is then a description instead of a name, as it is below for a name that cannot be
  // read in full. Testing the length first also bounds the string made from it.
  if (size > LongestName) return std::string("a backing file name of ") + std::to_string(size) + " bytes";
  std::ifstream in(file, std::ios::binary);
  std::string name(size, '\0');
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(name.data(), size);
  if (!in) return std::string("a backing file name past the file's end");
  if (!BesideIt(name)) return name;
  return std::nullopt;
}

std::string_view UnsupportedFormatNameOfFile(const std::filesystem::path& file) {
  const auto probe = ReadFileProbe(file);
  if (!probe) return "an image of an unknown format";
  return UnsupportedFormatName(probe->Probe());
}

std::optional<VhdFooterInfo> ReadVhdFooterFile(const std::filesystem::path& file) {
  const auto probe = ReadFileProbe(file);
  if (!probe) return std::nullopt;
  // The tail is asked first because a fixed VHD's first sector belongs to the guest's disk, not to
  // the container.
  if (auto footer = ReadVhdFooter(probe->Probe().tail)) return footer;
  return ReadVhdFooter(probe->Probe().head);
}

}  // namespace zv::machine
