// [[disk]]: the BIOS drives and their images.
#include <system_error>

#include "platform/machine/container_format.h"
#include "platform/machine/diskette_formats.h"
#include "platform/machine/machine_error.h"
#include "platform/machine/machine_keys.h"
#include "platform/machine/machine_tables.h"

namespace zv::machine {
namespace {

constexpr unsigned FirstHardDisk = 0x80;
constexpr unsigned LastDisketteDrive = 0x03;

// IDENTIFY DEVICE holds these in fields of 40, 20 and 8 characters.
constexpr std::size_t ModelLength = 40;
constexpr std::size_t SerialLength = 20;
constexpr std::size_t FirmwareLength = 8;

bool IsDiskette(unsigned drive) { return drive < FirstHardDisk; }

std::string DefaultImage(unsigned drive) {
  if (drive == FirstHardDisk) return "disks/hdd.img";
  if (drive == 0x00) return "disks/floppy.img";
  if (IsDiskette(drive)) return "disks/floppy" + std::to_string(drive) + ".img";
  return "disks/hdd" + std::to_string(drive - FirstHardDisk) + ".img";
}

IdePosition DefaultIde(unsigned drive) {
  if (drive == FirstHardDisk) return IdePosition::PrimaryMaster;
  if (drive == FirstHardDisk + 1) return IdePosition::PrimarySlave;
  return IdePosition::None;
}

std::string ReadIdentifyText(const TomlReader& r, std::string_view key, std::size_t length,
                             const std::string& fallback) {
  const auto text = r.Text(key);
  if (!text) return fallback;
  if (text->size() > length) r.Fail(key, "longer than " + std::to_string(length) + " characters");
  for (char c : *text) {
    if (c < 0x20 || c > 0x7E) r.Fail(key, "holds a character that is not printable ASCII");
  }
  return *text;
}

// A missing diskette image is an empty drive; geometry then is the 1.44M
// one, as it is for an image of no standard size. A link to an image that
// is not there is not an empty drive but a diskette that cannot be read.
DisketteFormat DisketteFormatOf(const TomlReader& r, const std::filesystem::path& image) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(image, error))) return DefaultDisketteFormat();
  const std::uintmax_t size = RequireFile(r, "image", image);
  return FindDisketteFormat(size).value_or(DefaultDisketteFormat());
}

// `format`: the user says what the image is. Raw is taken as it is, whatever
// the content looks like; a container must be what its content says, or
// QEMU's driver would read a wrong disk out of it. A diskette drive with no
// image has nothing to check.
std::optional<ContainerFormat> PinnedFormat(const TomlReader& r, const std::filesystem::path& image) {
  if (!r.Has("format")) return std::nullopt;
  const std::size_t choice = r.Choice("format", {ContainerNames[0], ContainerNames[1], ContainerNames[2],
                                                 ContainerNames[3], ContainerNames[4]}, 0);
  const std::string_view pinned = ContainerNames[choice];
  if (pinned == ContainerName(ContainerFormat::Raw)) return ContainerFormat::Raw;
  std::error_code error;
  if (!std::filesystem::exists(image, error)) return std::nullopt;
  const auto told = DetectContainerFile(image);
  if (!told) r.Fail("image", image.string() + " cannot be read");
  if (ContainerName(*told) != pinned) {
    const std::string found =
        *told == ContainerFormat::Unsupported ? std::string(UnsupportedFormatNameOfFile(image))
                                              : "a " + std::string(ContainerName(*told)) + " image";
    r.Fail("format", "says " + std::string(pinned) + ", but " + image.string() + " is " + found +
                         " by its content");
  }
  return *told;
}

DiskSettings ReadDisk(const MachineToml& toml, const TomlReader& r) {
  r.RefuseUnknownKeys({"drive", "image", "heads", "sectors-per-track", "ide", "ide-busy", "model", "serial",
                       "firmware", "write-protected", "format"});
  DiskSettings disk;
  const auto drive = static_cast<unsigned>(r.IntegerInRange("drive", 0, 0xFF, FirstHardDisk));
  if (drive > LastDisketteDrive && drive < FirstHardDisk) {
    r.Fail("drive", DriveNumberText(drive) +
                        " is neither a diskette drive (0x00-0x03) nor a hard disk (0x80-0xFF)");
  }
  disk.drive = static_cast<uint8_t>(drive);
  const auto image = r.Text("image");
  if (image && image->empty()) r.Fail("image", "needs a file name");
  disk.image = ResolvePath(toml.folder, image.value_or(DefaultImage(drive)));

  uint16_t heads = disk.heads;
  uint16_t sectors_per_track = disk.sectors_per_track;
  if (IsDiskette(drive)) {
    const DisketteFormat format = DisketteFormatOf(r, disk.image);
    heads = format.heads;
    sectors_per_track = format.sectors_per_track;
    disk.format = PinnedFormat(r, disk.image);
  } else {
    RequireFile(r, "image", disk.image);
    disk.format = PinnedFormat(r, disk.image);
    const auto format = ImageFormat(disk.format, disk.image);
    if (format == ContainerFormat::Unsupported) {
      r.Fail("image", disk.image.string() + " is " + std::string(UnsupportedFormatNameOfFile(disk.image)) +
                          ", which the virtual PC does not read; it reads raw, VHD, qcow2, VMDK and VDI images "
                          "(qemu-img convert -O qcow2 makes one)");
    }
    // A VHD keeps the geometry its emulator's BIOS reported.
    if (format == ContainerFormat::VhdFixed || format == ContainerFormat::VhdDynamic) {
      const auto footer = ReadVhdFooterFile(disk.image);
      if (footer && footer->GeometryFromBios()) {
        heads = footer->heads;
        sectors_per_track = footer->sectors_per_track;
      }
    }
  }
  disk.heads = static_cast<uint16_t>(r.IntegerInRange("heads", 1, 255, heads));
  disk.sectors_per_track = static_cast<uint16_t>(r.IntegerInRange("sectors-per-track", 1, 63, sectors_per_track));

  constexpr IdePosition positions[] = {IdePosition::PrimaryMaster, IdePosition::PrimarySlave, IdePosition::None};
  const std::size_t fallback = DefaultIde(drive) == IdePosition::PrimaryMaster  ? 0
                               : DefaultIde(drive) == IdePosition::PrimarySlave ? 1
                                                                               : 2;
  disk.ide = positions[r.Choice("ide", {"primary-master", "primary-slave", "none"}, fallback)];
  if (IsDiskette(drive) && disk.ide != IdePosition::None) r.Fail("ide", "a diskette drive is not on the IDE bus");
  disk.ide_busy = r.Flag("ide-busy").value_or(disk.ide_busy);
  disk.model = ReadIdentifyText(r, "model", ModelLength, disk.model);
  disk.serial = ReadIdentifyText(r, "serial", SerialLength, disk.serial);
  disk.firmware = ReadIdentifyText(r, "firmware", FirmwareLength, disk.firmware);
  disk.write_protected = r.Flag("write-protected").value_or(disk.write_protected);
  return disk;
}

}  // namespace

std::vector<DiskSettings> ReadDisks(const MachineToml& toml) {
  if (!toml.root.contains("disk")) {
    // The defaults, read as the entries a new machine writes out.
    const toml::table diskette{{"drive", 0x00}};
    return {ReadDisk(toml, TomlReader(toml.file, "[[disk]]", nullptr)),
            ReadDisk(toml, TomlReader(toml.file, "[[disk]]", &diskette))};
  }
  std::vector<DiskSettings> disks;
  for (const TomlReader& r : ArrayTableReaders(toml, "disk")) disks.push_back(ReadDisk(toml, r));
  return disks;
}

}  // namespace zv::machine
