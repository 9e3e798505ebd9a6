// Which container a disk image file is, told by its content alone: the
// emulators keep hard disks in formats of their own (86Box and DOSBox-X in
// VHD, QEMU in qcow2, VirtualBox in VDI, VMware in VMDK), and a file's name
// says nothing reliable about which.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zv::pc {

enum class ContainerFormat {
  Raw = 0,         // sector after sector, no header
  VhdFixed = 1,    // raw sectors followed by a 512-byte footer
  VhdDynamic = 2,  // blocks on demand (also differencing), footer copies at both ends
  Qcow2 = 3,
  Vmdk = 4,        // a sparse extent or a text descriptor
  Vdi = 5,
};

// The bytes a decision needs: the file's first sector and its last one
// (both shorter, or the same bytes, for a small file).
struct ContainerProbe {
  std::span<const uint8_t> head;
  std::span<const uint8_t> tail;
};

ContainerFormat DetectContainer(const ContainerProbe& probe);

// The name the scan's records and the messages use: "raw", "vhd", "qcow2",
// "vmdk", "vdi". The two VHD kinds share one name; qemu-img calls it "vpc".
std::string_view ContainerName(ContainerFormat format);
// The driver name qemu-img and qemu-nbd take for it.
std::string_view QemuDriverName(ContainerFormat format);

// What a VHD footer records: the disk's size as the guest sees it and the
// geometry the emulator's BIOS reported (cylinders, heads, sectors a track).
struct VhdFooterInfo {
  uint64_t current_size = 0;
  uint16_t cylinders = 0;
  uint8_t heads = 0;
  uint8_t sectors_per_track = 0;
};
// Nothing when `footer` is not a VHD footer.
std::optional<VhdFooterInfo> ReadVhdFooter(std::span<const uint8_t> footer);

}  // namespace zv::pc
