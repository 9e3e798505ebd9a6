#include "platform/machine/new_machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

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

// "m/" names the same folder as "m"; the temporary one goes beside it.
std::filesystem::path Target(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path target = std::filesystem::absolute(folder, error).lexically_normal();
  if (error) throw MachineError(folder.string() + ": " + error.message());
  if (!target.has_filename() && target.has_parent_path()) target = target.parent_path();
  return target;
}

// A hidden folder of our own beside the target, on the same file system so
// the finished machine can be renamed into place.
std::filesystem::path MakeTemporaryBeside(const std::filesystem::path& target) {
  const std::filesystem::path parent = target.parent_path();
  MakeHostFolder(parent);
  const std::string stem = "." + target.filename().string() + ".new-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::filesystem::path candidate = parent / (stem + std::to_string(attempt));
    if (::mkdir(candidate.c_str(), 0777) == 0) return candidate;
    if (errno != EEXIST) {
      throw MachineError(candidate.string() + ": cannot be created: " + std::strerror(errno));
    }
  }
  throw MachineError(parent.string() + ": no free name for a new machine's temporary folder");
}

void Build(const std::filesystem::path& folder, const std::optional<std::string>& font,
           const std::optional<UserDisk>& user) {
  if (user) {
    MakeHostFolder(folder / "disks");
    MakeHostFolder(folder / "z" / "ZV");
    WriteHostFile(folder / "machine.toml", UserDiskMachineToml(*user));
    WriteDisketteImage(folder / "disks" / "floppy.img");
    WriteHostFile(folder / "z" / "ZV" / "FILES.DAT", UserDiskFilesDat(*user));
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

// An empty folder that is there keeps its permissions. One that cannot be
// replaced (a mount point) gets the finished machine's entries moved into
// it, machine.toml last, so that only a whole machine has one.
void PutInPlace(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  std::error_code error;
  const auto existing = std::filesystem::status(target, error);
  if (std::filesystem::is_directory(existing)) {
    std::filesystem::permissions(temporary, existing.permissions(), error);
  }
  // Replaces the target only when it is missing or an empty folder.
  if (::rename(temporary.c_str(), target.c_str()) == 0) return;
  if ((errno != EBUSY && errno != EXDEV) || !std::filesystem::is_directory(existing)) {
    throw MachineError(target.string() + ": cannot be made: " + std::strerror(errno));
  }
  std::vector<std::filesystem::path> entries;
  for (const auto& entry : std::filesystem::directory_iterator(temporary)) {
    if (entry.path().filename() != "machine.toml") entries.push_back(entry.path());
  }
  entries.push_back(temporary / "machine.toml");
  for (const auto& entry : entries) {
    std::filesystem::rename(entry, target / entry.filename(), error);
    if (error) throw MachineError((target / entry.filename()).string() + ": cannot be made: " + error.message());
  }
  std::filesystem::remove(temporary, error);
  SyncHostFolder(target);
}

}  // namespace

void MakeNewMachine(const std::filesystem::path& folder,
                    const std::optional<std::filesystem::path>& font_file,
                    const std::optional<UserDisk>& user) {
  RefuseUsedFolder(folder);
  const std::optional<std::string> font =
      font_file ? std::optional<std::string>(ReadFont(*font_file)) : std::nullopt;

  // Made under a temporary name and put in place only when whole: a full
  // disk or a kill half-way leaves no half-made machine that a retry would
  // refuse as a folder in use.
  const std::filesystem::path target = Target(folder);
  const std::filesystem::path temporary = MakeTemporaryBeside(target);
  try {
    Build(temporary, font, user);
    SyncHostTree(temporary);
    PutInPlace(temporary, target);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove_all(temporary, ignored);
    throw;
  }
  SyncHostFolder(target.parent_path());
}

}  // namespace zv::machine
