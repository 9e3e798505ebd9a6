// Which container a disk image file is, told by its content alone: the
// emulators keep hard disks in formats of their own (86Box and DOSBox-X in
// VHD, QEMU in qcow2, VirtualBox in VDI, VMware in VMDK), and a file's name
// says nothing reliable about which.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zv::machine {

enum class ContainerFormat {
  Raw = 0,         // sector after sector, no header
  VhdFixed = 1,    // raw sectors followed by a 512-byte footer
  VhdDynamic = 2,  // blocks on demand (also differencing), footer copies at both ends
  Qcow2 = 3,
  Vmdk = 4,        // a sparse extent or a text descriptor
  Vdi = 5,
  // Formats with a header of their own that the virtual PC does not read:
  // taken for raw, their header would become the disk's first sectors.
  Unsupported = 6,
};

// The bytes a decision needs: the file's first sector and its last one
// (both shorter, or the same bytes, for a small file).
struct ContainerProbe {
  std::span<const uint8_t> head;
  std::span<const uint8_t> tail;
};

ContainerFormat DetectContainer(const ContainerProbe& probe);

// The format of a file on the host; nothing when it cannot be read.
std::optional<ContainerFormat> DetectContainerFile(const std::filesystem::path& file);
// What a disk's image is: the format machine.toml pins, or else the one its
// content tells; nothing when it cannot be read.
std::optional<ContainerFormat> ImageFormat(std::optional<ContainerFormat> pinned, const std::filesystem::path& image);

// A guest may write any bytes into a raw image, a container's header too;
// told by content, the image would then open as that container the next
// run. These tell whether a write of `length` bytes at `offset` into a file
// of `file_size` bytes reaches the bytes DetectContainer looks at, and what
// DetectContainerFile would tell once `bytes` were written there. `read`
// fills its span from the file at an offset (false when it cannot: nothing
// is told then); it is asked only for the bytes the write leaves as they are.
bool WriteReachesContainerProbe(uint64_t file_size, uint64_t offset, uint64_t length);
using FileReader = std::function<bool(uint64_t offset, std::span<uint8_t> into)>;
std::optional<ContainerFormat> DetectContainerAfterWrite(uint64_t file_size, uint64_t offset,
                                                         std::span<const uint8_t> bytes, const FileReader& read);

// The names machine.toml's `format` takes, ContainerName's for each format
// the virtual PC reads: the one list of them.
inline constexpr std::string_view ContainerNames[] = {"raw", "vhd", "qcow2", "vmdk", "vdi"};

// The name the scan's records and the messages use: "raw", "vhd", "qcow2",
// "vmdk", "vdi". The two VHD kinds share one name; qemu-img calls it "vpc".
std::string_view ContainerName(ContainerFormat format);
// The driver name qemu-img and qemu-nbd take for it.
std::string_view QemuDriverName(ContainerFormat format);
// For Unsupported: what the header says the file is ("a VHDX image", ...).
std::string_view UnsupportedFormatName(const ContainerProbe& probe);
std::string_view UnsupportedFormatNameOfFile(const std::filesystem::path& file);

// A VMDK descriptor names the files that hold the disk's sectors (its
// extents); one that lies elsewhere than beside the descriptor (a path
// such as "/dev/sda" or "../other.img") is the first such name. Nothing
// for a VMDK whose extents all lie in its folder, and for any other file.
std::optional<std::string> VmdkExtentOutsideFolder(const std::filesystem::path& file);
// The same for the backing file a qcow2 header names: nothing when it has
// none or names a file beside it.
std::optional<std::string> QcowBackingOutsideFolder(const std::filesystem::path& file);

// What a VHD footer records: the disk's kind, its size as the guest sees it
// and the geometry the emulator's BIOS reported (cylinders, heads, sectors
// a track).
inline constexpr std::size_t VhdFooterBytes = 512;
inline constexpr uint32_t VhdTypeFixed = 2;
inline constexpr uint32_t VhdTypeDynamic = 3;
inline constexpr uint32_t VhdTypeDifferencing = 4;
struct VhdFooterInfo {
  std::string creator;  // the creator application, four characters ("qemu", "vpc ", ...)
  uint32_t disk_type = 0;  // VhdTypeFixed, VhdTypeDynamic, VhdTypeDifferencing or another
  uint64_t data_offset = 0;  // where a dynamic VHD's header lies
  uint64_t current_size = 0;
  uint16_t cylinders = 0;
  uint8_t heads = 0;
  uint8_t sectors_per_track = 0;

  // The geometry is one a BIOS could have reported and not one qemu-img
  // worked out from the size alone (which says nothing of how the disk was
  // partitioned): the disk's heads and sectors a track are these.
  bool GeometryFromBios() const {
    return creator != "qemu" && heads >= 1 && sectors_per_track >= 1 && sectors_per_track <= 63;
  }
};
// Nothing when `footer` is not a VHD footer.
std::optional<VhdFooterInfo> ReadVhdFooter(std::span<const uint8_t> footer);
// The footer of a VHD file (its last sector, or the copy at its start).
std::optional<VhdFooterInfo> ReadVhdFooterFile(const std::filesystem::path& file);

}  // namespace zv::machine
