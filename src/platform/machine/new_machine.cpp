#include "platform/machine/new_machine.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/machine/new_machine_parts.h"
#include "platform/machine/user_disk.h"

namespace zv::machine {
namespace {

constexpr std::uintmax_t FontBytes = 4096;  // 256 characters of 8 x 16

// Read before anything is made, so a bad font leaves no half-made machine.
std::string ReadFont(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) throw MachineError(file.string() + ": cannot be read: " + error.message());
  if (size != FontBytes) {
    throw MachineError(file.string() + ": a screen font is 4096 bytes, this one is " +
                       std::to_string(size));
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() != FontBytes) throw MachineError(file.string() + ": cannot be read");
  return bytes;
}

void RefuseUsedFolder(const std::filesystem::path& folder) {
  std::error_code error;
  const auto status = std::filesystem::status(folder, error);
  if (!std::filesystem::exists(status)) return;
  if (!std::filesystem::is_directory(status)) {
    throw MachineError(folder.string() + ": exists and is not a folder");
  }
  if (!std::filesystem::is_empty(folder, error) || error) {
    throw MachineError(folder.string() + ": exists and is not empty; a new machine needs an empty folder");
  }
}

}  // namespace

void MakeNewMachine(const std::filesystem::path& folder,
                    const std::optional<std::filesystem::path>& font_file,
                    const std::optional<UserDisk>& disk) {
  RefuseUsedFolder(folder);
  const std::optional<std::string> font =
      font_file ? std::optional<std::string>(ReadFont(*font_file)) : std::nullopt;
  if (disk) {
    const UserDisk& user = *disk;
    MakeHostFolder(folder / "disks");
    MakeHostFolder(folder / "z" / "ZV");
    WriteHostFile(folder / "machine.toml", UserDiskMachineToml(user));
    WriteDisketteImage(folder / "disks" / "floppy.img");
    WriteHostFile(folder / "z" / "ZV" / "FILES.DAT", UserDiskFilesDat(user));
    WriteHostFile(folder / "z" / "ZV" / "ZV.EXE", SampleExe("ZV.EXE runs on the host: start it with zelvanic"));
    if (font) WriteHostFile(folder / "z" / "ZV" / "VI98.FNT", *font);
    return;
  }

  MakeHostFolder(folder / "disks");
  MakeHostFolder(folder / "c");
  WriteHostFile(folder / "machine.toml", NewMachineToml());
  WriteHardDiskImage(folder / "disks" / "hdd.img", NewHardDiskGeometry);
  WriteDisketteImage(folder / "disks" / "floppy.img");
  WriteSampleDriveC(folder / "c");
  if (font) WriteHostFile(folder / "c" / "ZV" / "VI98.FNT", *font);
}

}  // namespace zv::machine
