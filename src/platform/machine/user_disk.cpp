/*
 * Finds the file system on a user's disk image that is to be drive C: and derives the new
 * machine's machine.toml and mask list from it. ExamineUserDisk reads the first sector, mounts a
 * partition or the whole image, and records partition number, FAT type, geometry and known program
 * folders in a UserDisk. UserDiskMachineToml and UserDiskFilesDat then work from that record
 * alone, without reading the image again.
 */
#include "platform/machine/user_disk.h"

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
    // The top two bits of this byte belong to the cylinder number, so only the low six count.
    const uint16_t end_sector = slot[6] & 0x3F;
    if (end_sector == 0) continue;
    // Heads count from 0 and sectors from 1: an end at head 15, sector 63 means 16 heads and 63
    // sectors, and end head 254 gives 255.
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

// Replaces from the first match up to the newline, which stays, so the old trailing comment goes
// too. A replacement that holds a newline itself adds lines to the file.
void ReplaceLine(std::string& text, const std::string& start, const std::string& line) {
  const size_t at = text.find(start);
  if (at == std::string::npos) throw MachineError("machine.toml template lacks " + start);
  const size_t end = text.find('\n', at);
  text.replace(at, end - at, line);
}

std::string Padded(const std::string& assignment, const std::string& comment) {
  std::string line = assignment;
  // The template's comments begin at this column; a longer assignment gets its comment with no
  // blank between.
  if (line.size() < 30) line.resize(30, ' ');
  return line + comment;
}

}  // namespace

UserDisk ExamineUserDisk(const fs::path& image, fat::SectorDevice& device, uint64_t sectors) {
  UserDisk disk;
  disk.image = image;
  std::array<uint8_t, fat::SectorBytes> first{};
  if (!device.ReadSectors(0, first)) throw MachineError(image.string() + ": is shorter than one sector");
  std::optional<fat::Partition> chosen;
  // A boot record at sector 0 is a disk formatted without a table, as a
  // diskette is; its code could pass for partition entries.
  const bool unpartitioned = fat::ReadBootParameters(first, sectors).has_value();
  // A logical partition is kept only until a primary one turns up: with 5 listed before 2, 2 wins,
  // and a later 3 does not displace it.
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
    // 1024 x 16 x 63 is 1,032,192 sectors, 504 MiB at 512 bytes each; a larger image does not fit
    // in 1024 cylinders with 16 heads.
    disk.heads = 255;
  }

  disk.folders.push_back("");
  auto root = volume->OpenDirectory(volume->RootKey());
  // A folder that is missing, is a file or cannot be opened gives null, and a null parent passes
  // through, so an unreadable root leaves only the root entry in the list.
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
  // Z has to follow C directly, before the next table header, or the key would land in another
  // table. The format line added after image depends on its place in the same way.
  ReplaceLine(toml, "C = \"c\"",
              "C = { disk = 0x80, partition = " + std::to_string(disk.partition) + " }  # the " + disk.fat_name +
                  " partition of the disk: 1-4 primary, 5 on logical, 0 no table\n" +
                  Padded("Z = \"z\"", "# the program's own drive, a host folder beside this file"));
  // The path is written as it stands, and the template counts paths from the machine folder, so a
  // relative one is taken from there.
  ReplaceLine(toml, "image = \"disks/hdd.img\"",
              "image = " + TomlString(disk.image.string()) + "  # used in place: the program writes to it\n" +
                  Padded("format = " + TomlString(disk.format),
                         "# as its content said when this machine was made: a guest's writes cannot change it"));
  ReplaceLine(toml, "heads = 16", Padded("heads = " + std::to_string(disk.heads), "# from the partition table"));
  ReplaceLine(toml, "sectors-per-track = 63", Padded("sectors-per-track = " + std::to_string(disk.sectors_per_track),
                                                     "# cylinders follow from the image size"));
  return toml;
}

std::string UserDiskFilesDat(const UserDisk& disk) {
  std::string masks;
  // The folders "" and DOS give seven masks: COM, EXE, SYS and BAT in C:\, then COM, EXE and SYS
  // in C:\DOS\.
  for (const std::string& folder : disk.folders) {
    const std::string prefix = "C:\\" + (folder.empty() ? "" : folder + "\\");
    for (const char* extension : {"COM", "EXE", "SYS"}) masks += prefix + "*." + extension + "\r\n";
    if (folder.empty()) masks += prefix + "*.BAT\r\n";
  }
  return masks;
}

}  // namespace zv::machine
