/*
 * Examines a disk image through the virtual PC's own disk layer. The path is checked first, then
 * the container is told from the content, the image is opened as a disk, and its sectors go to the
 * FAT examination through a small adapter. A step that fails throws MachineError with the path as
 * the caller wrote it, while the work itself uses the absolute one.
 */
#include "platform/frontend/user_disk_file.h"

#include <system_error>

#include "platform/fat/sector_device.h"
#include "platform/machine/container_format.h"
#include "platform/machine/machine_error.h"
#include "platform/pc/disk.h"

namespace zv::frontend {
namespace {

// The disk's sectors for the FAT library; examining writes nothing.
class DiskSectors : public fat::SectorDevice {
 public:
  // Keeps only a reference, so the disk must outlive the adapter.
  explicit DiskSectors(pc::Disk& disk) : disk_(disk) {}
  bool ReadSectors(uint64_t lba, std::span<uint8_t> into) override { return disk_.Read(lba, into); }
  bool WriteSectors(uint64_t, std::span<const uint8_t>) override { return false; }

 private:
  pc::Disk& disk_;
};

}  // namespace

machine::UserDisk ExamineUserDiskFile(const std::filesystem::path& image) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(image, error);
  // With an error_code the test returns false instead of throwing, so a missing file and a folder
  // end in the same message.
  if (error || !std::filesystem::is_regular_file(absolute, error)) {
    throw machine::MachineError(image.string() + ": is not a disk image file");
  }
  const auto format = machine::DetectContainerFile(absolute);
  if (!format) throw machine::MachineError(image.string() + ": cannot be read");
  if (*format == machine::ContainerFormat::Unsupported) {
    throw machine::MachineError(image.string() + ": is " + std::string(machine::UnsupportedFormatNameOfFile(absolute)) +
                                ", which the virtual PC does not read; it reads raw, VHD, qcow2, VMDK and VDI images");
  }
  machine::DiskSettings settings;
  // 80h is the BIOS number of the first hard disk.
  settings.drive = 0x80;
  settings.image = absolute;
  std::unique_ptr<pc::Disk> disk = pc::OpenDiskImage(settings);
  if (!disk || !disk->Present()) throw machine::MachineError(image.string() + ": cannot be read");
  DiskSectors sectors(*disk);
  machine::UserDisk examined = machine::ExamineUserDisk(absolute, sectors, disk->WholeSectors());
  examined.format = std::string(machine::ContainerName(*format));
  // A VHD keeps the geometry its emulator's BIOS reported.
  if (*format == machine::ContainerFormat::VhdFixed || *format == machine::ContainerFormat::VhdDynamic) {
    const auto footer = machine::ReadVhdFooterFile(absolute);
    // Otherwise the heads and sectors ExamineUserDisk filled in stay, as for a footer whose
    // creator is "qemu".
    if (footer && footer->GeometryFromBios()) {
      examined.heads = footer->heads;
      examined.sectors_per_track = footer->sectors_per_track;
    }
  }
  return examined;
}

}  // namespace zv::frontend
