#include "platform/machine/user_disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <optional>

#include "platform/fat/fat_volume.h"
#include "platform/fat/partition_table.h"
#include "platform/machine/machine_error.h"
#include "platform/machine/new_machine_parts.h"

namespace zv::machine {
namespace {

namespace fs = std::filesystem;

// Read only: examining the image must not change it.
class ReadOnlyImage : public fat::SectorDevice {
 public:
  explicit ReadOnlyImage(const fs::path& image) : fd_(::open(image.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyImage() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open() const { return fd_ >= 0; }
  bool ReadSectors(uint64_t lba, std::span<uint8_t> into) override {
    return ::pread(fd_, into.data(), into.size(), static_cast<off_t>(lba * fat::SectorBytes)) ==
           static_cast<ssize_t>(into.size());
  }
  bool WriteSectors(uint64_t, std::span<const uint8_t>) override { return false; }

 private:
  int fd_ = -1;
};

struct Container {
  const char* magic;
  size_t at;
  const char* name;
  const char* qemu_format;
};

// Images that carry a header of their own: the virtual PC reads raw sectors.
constexpr Container Containers[] = {
    {"QFI\xFB", 0, "a QEMU qcow image", "qcow2"},
    {"KDMV", 0, "a VMware VMDK image", "vmdk"},
    {"<<< ", 0, "a VirtualBox VDI image", "vdi"},
    {"conectix", 0, "a Virtual PC VHD image", "vpc"},
    {"vhdxfile", 0, "a Hyper-V VHDX image", "vhdx"},
};

void RefuseContainer(const fs::path& image, std::span<const uint8_t> first) {
  for (const Container& c : Containers) {
    const size_t length = std::strlen(c.magic);
    if (first.size() >= c.at + length && std::memcmp(first.data() + c.at, c.magic, length) == 0) {
      throw MachineError(image.string() + ": is " + c.name + "; the virtual PC reads raw images. Convert it first: " +
                         "qemu-img convert -f " + c.qemu_format + " -O raw " + image.string() + " disk.img");
    }
  }
}

// The geometry the partitioning BIOS used, from the ends of the partitions
// in CHS: their last head and sector. Entries that mark "beyond CHS" say
// the disk was partitioned under a translating BIOS: 255 heads.
std::optional<std::pair<uint16_t, uint16_t>> GeometryOfTable(std::span<const uint8_t> mbr) {
  if (mbr[0x1FE] != 0x55 || mbr[0x1FF] != 0xAA) return std::nullopt;
  uint16_t heads = 0;
  uint16_t sectors = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t* slot = mbr.data() + 0x1BE + 16 * i;
    if (slot[4] == 0) continue;
    const uint16_t end_head = slot[5];
    const uint16_t end_sector = slot[6] & 0x3F;
    if (end_sector == 0) continue;
    heads = std::max<uint16_t>(heads, static_cast<uint16_t>(end_head + 1));
    sectors = std::max(sectors, end_sector);
  }
  if (heads == 0 || sectors == 0) return std::nullopt;
  return std::pair{heads, sectors};
}

std::string TomlString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

void ReplaceLine(std::string& text, const std::string& start, const std::string& line) {
  const size_t at = text.find(start);
  if (at == std::string::npos) throw MachineError("machine.toml template lacks " + start);
  const size_t end = text.find('\n', at);
  text.replace(at, end - at, line);
}

std::string Padded(const std::string& assignment, const std::string& comment) {
  std::string line = assignment;
  if (line.size() < 30) line.resize(30, ' ');
  return line + comment;
}

}  // namespace

UserDisk ExamineUserDisk(const fs::path& image) {
  UserDisk disk;
  std::error_code error;
  disk.image = fs::absolute(image, error);
  if (error || !fs::is_regular_file(disk.image, error)) throw MachineError(image.string() + ": is not a disk image file");
  ReadOnlyImage device(disk.image);
  if (!device.Open()) throw MachineError(image.string() + ": cannot be read");
  std::array<uint8_t, fat::SectorBytes> first{};
  if (!device.ReadSectors(0, first)) throw MachineError(image.string() + ": is shorter than one sector");
  RefuseContainer(image, first);
  const uint64_t sectors = fs::file_size(disk.image, error) / fat::SectorBytes;

  std::optional<fat::Partition> chosen;
  // A boot record at sector 0 is a disk formatted without a table, as a
  // diskette is; its code could pass for partition entries.
  const bool unpartitioned = fat::ReadBootParameters(first, sectors).has_value();
  for (const fat::Partition& p : unpartitioned ? std::vector<fat::Partition>{} : fat::ListPartitions(device)) {
    if (!fat::IsFatPartitionType(p.type)) continue;
    // C: is the first primary FAT partition, else the first logical one.
    if (!chosen || (chosen->logical && !p.logical)) chosen = p;
  }
  std::unique_ptr<fat::Volume> volume;
  if (chosen) {
    auto mounted = fat::Volume::Mount(device, chosen->first_sector, chosen->sectors);
    if (!mounted.Ok()) throw MachineError(image.string() + ": partition " + std::to_string(chosen->number) + " holds no FAT file system DOS can read");
    volume = std::move(*mounted);
    disk.partition = chosen->number;
  } else {
    // No table: a diskette-like image, the file system from sector 0.
    auto mounted = fat::Volume::Mount(device, 0, sectors);
    if (!mounted.Ok()) throw MachineError(image.string() + ": has no FAT partition (and no FAT file system at its start)");
    volume = std::move(*mounted);
    disk.partition = 0;
  }
  switch (volume->Layout().type) {
    case fat::FatType::Fat12: disk.fat_name = "FAT12"; break;
    case fat::FatType::Fat16: disk.fat_name = "FAT16"; break;
    case fat::FatType::Fat32: disk.fat_name = "FAT32"; break;
  }

  if (auto geometry = GeometryOfTable(first)) {
    disk.heads = geometry->first;
    disk.sectors_per_track = geometry->second;
  } else if (sectors > uint64_t{1024} * 16 * 63) {
    disk.heads = 255;
  }

  disk.folders.push_back("");
  auto root = volume->OpenDirectory(volume->RootKey());
  auto sub = [&](fat::Directory* in, const char* name) -> fat::Directory* {
    const fat::Entry* entry = in == nullptr ? nullptr : in->Find(fat::ShortNameOf(name));
    if (entry == nullptr || !entry->IsDirectory()) return nullptr;
    auto dir = volume->OpenSubdirectory(*entry);
    return dir.Ok() ? *dir : nullptr;
  };
  fat::Directory* top = root.Ok() ? *root : nullptr;
  if (sub(top, "DOS") != nullptr) disk.folders.push_back("DOS");
  if (fat::Directory* windows = sub(top, "WINDOWS")) {
    disk.folders.push_back("WINDOWS");
    if (sub(windows, "COMMAND") != nullptr) disk.folders.push_back("WINDOWS\\COMMAND");
  }
  return disk;
}

std::string UserDiskMachineToml(const UserDisk& disk) {
  std::string toml = NewMachineToml();
  ReplaceLine(toml, "program = ", Padded("program = 'Z:\\ZV\\ZV.EXE'", "# the program's own path; HomeDir is its folder"));
  ReplaceLine(toml, "current-directory = ",
              Padded("current-directory = 'Z:\\'", "# where the changed-file list is written"));
  ReplaceLine(toml, "C = \"c\"",
              "C = { disk = 0x80, partition = " + std::to_string(disk.partition) + " }  # the " + disk.fat_name +
                  " partition of the disk: 1-4 primary, 5 on logical, 0 no table\n" +
                  Padded("Z = \"z\"", "# the program's own drive, a host folder beside this file"));
  ReplaceLine(toml, "image = \"disks/hdd.img\"",
              "image = " + TomlString(disk.image.string()) + "  # used in place: the program writes to it");
  ReplaceLine(toml, "heads = 16", Padded("heads = " + std::to_string(disk.heads), "# from the partition table"));
  ReplaceLine(toml, "sectors-per-track = 63", Padded("sectors-per-track = " + std::to_string(disk.sectors_per_track),
                                                     "# cylinders follow from the image size"));
  return toml;
}

std::string UserDiskFilesDat(const UserDisk& disk) {
  std::string masks;
  for (const std::string& folder : disk.folders) {
    const std::string prefix = "C:\\" + (folder.empty() ? "" : folder + "\\");
    for (const char* extension : {"COM", "EXE", "SYS"}) masks += prefix + "*." + extension + "\r\n";
    if (folder.empty()) masks += prefix + "*.BAT\r\n";
  }
  return masks;
}

}  // namespace zv::machine
