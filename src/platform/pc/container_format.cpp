/*
 * Recognises a disk image's container from signatures in its first and last sectors, and reads
 * size and geometry from a VHD footer. DetectContainer compares the known signatures in turn and
 * answers Raw when none fits. It and ReadVhdFooter both rely on VhdDiskType, which checks length
 * and cookie before a footer field is read.
 */
#include "platform/pc/container_format.h"

#include <algorithm>

namespace zv::pc {
namespace {

// VHD footer (all fields big-endian).
constexpr std::size_t VhdCookieAt = 0;        // "conectix"
constexpr std::size_t VhdCurrentSizeAt = 48;  // 8 bytes
constexpr std::size_t VhdGeometryAt = 56;     // cylinders (2), heads (1), sectors (1)
constexpr std::size_t VhdDiskTypeAt = 60;     // 4 bytes: 2 fixed, 3 dynamic, 4 differencing
constexpr std::size_t VhdFooterBytes = 512;
constexpr std::string_view VhdCookie = "conectix";
constexpr uint32_t VhdTypeFixed = 2;
constexpr uint32_t VhdTypeDynamic = 3;
constexpr uint32_t VhdTypeDifferencing = 4;

constexpr std::string_view Qcow2Magic = "QFI\xFB";
constexpr std::string_view VmdkSparseMagic = "KDMV";  // 0x564D444B little-endian
constexpr std::string_view VmdkDescriptorStart = "# Disk DescriptorFile";
// VDI: a text banner, then at 40h the signature BEDA107Fh little-endian.
constexpr std::size_t VdiSignatureAt = 0x40;
constexpr uint8_t VdiSignature[4] = {0x7F, 0x10, 0xDA, 0xBE};

bool StartsWith(std::span<const uint8_t> bytes, std::size_t at, std::string_view text) {
  if (bytes.size() < at + text.size()) return false;
  // The cast matters where char is signed: the FBh in Qcow2Magic would otherwise compare as a
  // negative number and never equal the byte.
  return std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

// The caller must make sure that at + width lies within bytes, as nothing is checked here. Bytes
// 00 00 00 03 give 3.
uint64_t BigEndian(std::span<const uint8_t> bytes, std::size_t at, std::size_t width) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

std::optional<uint32_t> VhdDiskType(std::span<const uint8_t> footer) {
  if (footer.size() < VhdFooterBytes || !StartsWith(footer, VhdCookieAt, VhdCookie)) return std::nullopt;
  return static_cast<uint32_t>(BigEndian(footer, VhdDiskTypeAt, 4));
}

}  // namespace

ContainerFormat DetectContainer(const ContainerProbe& probe) {
  const auto head = probe.head;
  if (StartsWith(head, 0, Qcow2Magic)) return ContainerFormat::Qcow2;
  if (StartsWith(head, 0, VmdkSparseMagic) || StartsWith(head, 0, VmdkDescriptorStart)) return ContainerFormat::Vmdk;
  if (head.size() >= VdiSignatureAt + 4 &&
      std::equal(std::begin(VdiSignature), std::end(VdiSignature), head.begin() + VdiSignatureAt)) {
    return ContainerFormat::Vdi;
  }
  // A dynamic VHD carries a copy of its footer at the start; a fixed one
  // only at the end, after the raw sectors.
  for (auto footer : {head, probe.tail}) {
    const auto type = VhdDiskType(footer);
    if (!type) continue;
    if (*type == VhdTypeFixed) return ContainerFormat::VhdFixed;
    if (*type == VhdTypeDynamic || *type == VhdTypeDifferencing) return ContainerFormat::VhdDynamic;
  }
  // Also the answer for a VHD footer whose type is not 2, 3 or 4.
  return ContainerFormat::Raw;
}

std::string_view ContainerName(ContainerFormat format) {
  switch (format) {
    case ContainerFormat::Raw: return "raw";
    case ContainerFormat::VhdFixed:
    case ContainerFormat::VhdDynamic: return "vhd";
    case ContainerFormat::Qcow2: return "qcow2";
    case ContainerFormat::Vmdk: return "vmdk";
    case ContainerFormat::Vdi: return "vdi";
  }
  return "raw";
}

std::string_view QemuDriverName(ContainerFormat format) {
  switch (format) {
    case ContainerFormat::VhdFixed:
    case ContainerFormat::VhdDynamic: return "vpc";
    default: return ContainerName(format);
  }
}

std::optional<VhdFooterInfo> ReadVhdFooter(std::span<const uint8_t> footer) {
  // Tests whether a type was found, not its value, so type 0 passes too. Past this line the footer
  // holds at least 512 bytes, which covers the fixed offsets below.
  if (!VhdDiskType(footer)) return std::nullopt;
  VhdFooterInfo info;
  info.current_size = BigEndian(footer, VhdCurrentSizeAt, 8);
  // Geometry bytes 03 FF 10 3F give 1023 cylinders, 16 heads and 63 sectors a track.
  info.cylinders = static_cast<uint16_t>(BigEndian(footer, VhdGeometryAt, 2));
  info.heads = footer[VhdGeometryAt + 2];
  info.sectors_per_track = footer[VhdGeometryAt + 3];
  return info;
}

}  // namespace zv::pc
