// Drives and directories: the current drive and directory, making and
// removing directories, free space.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/pc/dos/kernel_state.h"

namespace zv::pc::dos {
namespace {

// LASTDRIVE=E, or the last mapped drive when that lies further.
constexpr int LeastDriveCount = 5;

constexpr uint16_t BytesPerSector = 512;
constexpr uint16_t SectorsPerCluster = 64;
// 512 * 64 = 32768 bytes. With 65524 clusters at most, the largest volume reported is
// 2,147,090,432 bytes, just under 2 GiB.
constexpr uint32_t ClusterBytes = uint32_t{BytesPerSector} * SectorsPerCluster;
constexpr uint16_t MostClusters = 65524;  // the most a FAT16 volume has
// Counts the closing zero byte, so at most 63 characters of path fit.
constexpr size_t CurrentDirectoryBytes = 64;

// Here 0 means the current drive and 1 means A:, unlike SelectDrive, where 0 is A:. The result can
// be a drive that is not mapped, so callers check it through k.Drive.
int DriveOfRegister(const KernelState& k, uint8_t dl) { return dl == 0 ? k.current_drive : dl - 1; }

// No backslash leads or trails: {"A", "B"} gives "A\B", and the root, having no components, gives
// an empty string.
std::string Joined(const std::vector<std::string>& components) {
  std::string text;
  for (const std::string& component : components) {
    if (!text.empty()) text.push_back('\\');
    text += component;
  }
  return text;
}

// A folder that holds nothing but its attribute file is empty to DOS.
void DropLoneAttributeFile(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  if (ec || it == end || it->path().filename() != AttributeFile::FileName) return;
  // Copies of a directory iterator may share one position, so the name is checked above, before
  // this step moves on. A second entry of any kind keeps the file.
  if (std::next(it, 1) == end) ::unlink((folder / AttributeFile::FileName).c_str());
}

}  // namespace

// Nothing is reported on failure. When the drive is mapped but the folder is missing, the drive
// still becomes current and its directory stays as it was.
void SetStartDirectory(KernelState& k) {
  CurrentDirectories none;
  auto path = ParseDosPath(k.settings.current_directory, k.current_drive, none, false);
  if (!path.Ok()) return;
  HostDrive* drive = k.Drive(path->drive);
  if (drive == nullptr) return;
  k.current_drive = path->drive;
  if (drive->Folder(path->components) != nullptr) k.current_directories[path->drive] = path->components;
}

// An unmapped drive leaves the current one as it is, and the caller gets the same count either
// way. With G: (index 6) the last one mapped, AL is 7.
void SelectDrive(KernelState& k, Registers& regs) {
  if (k.Drive(regs.dl()) != nullptr) k.current_drive = regs.dl();
  int count = LeastDriveCount;
  for (int d = 0; d < DriveLetters; ++d) {
    if (k.drives[d]) count = std::max(count, d + 1);
  }
  regs.set_al(static_cast<uint8_t>(count));
}

void GetDrive(KernelState& k, Registers& regs) { regs.set_al(static_cast<uint8_t>(k.current_drive)); }

void GetCurrentDirectory(KernelState& k, Registers& regs) {
  int drive = DriveOfRegister(k, regs.dl());
  if (k.Drive(drive) == nullptr) return Fail(regs, DosError::InvalidDrive);
  std::string text = Joined(k.current_directories[drive]);
  if (text.size() >= CurrentDirectoryBytes) text.resize(CurrentDirectoryBytes - 1);
  k.memory.SetAsciiz({regs.ds, regs.si}, text);
  regs.ax = 0x0100;
  Succeed(regs);
}

// Changes the directory of the drive the path names, which need not be the current one; the
// current drive stays.
void ChangeDirectory(KernelState& k, Registers& regs) {
  auto path = k.ReadPath({regs.ds, regs.dx}, PathUse::Name);
  if (!path.Ok()) return Fail(regs, DosError::PathNotFound);
  HostDrive* drive = k.Drive(path->drive);
  if (drive == nullptr || drive->Folder(path->components) == nullptr) return Fail(regs, DosError::PathNotFound);
  k.current_directories[path->drive] = path->components;
  Succeed(regs);
}

void MakeDirectory(KernelState& k, Registers& regs) {
  auto path = k.ReadPath({regs.ds, regs.dx}, PathUse::Name);
  if (!path.Ok()) return Fail(regs, DosError::PathNotFound);
  auto where = k.Locate(*path);
  if (!where.Ok()) return Fail(regs, where.Error());
  if (where->entry != nullptr) return Fail(regs, DosError::AccessDenied);
  // The host goes first: the folder's listing gains the name only once the directory exists.
  if (::mkdir((where->folder->HostPath() / where->name).c_str(), 0777) != 0) {
    return Fail(regs, DosErrorOfHost(errno, DosError::PathNotFound));
  }
  where->folder->Add(where->name, true);
  Succeed(regs);
}

void RemoveDirectory(KernelState& k, Registers& regs) {
  auto path = k.ReadPath({regs.ds, regs.dx}, PathUse::Name);
  if (!path.Ok()) return Fail(regs, DosError::PathNotFound);
  auto where = k.Locate(*path);
  if (!where.Ok()) return Fail(regs, where.Error());
  const HostEntry* entry = where->entry;
  if (entry == nullptr || !entry->directory) return Fail(regs, DosError::PathNotFound);
  const auto& current = k.current_directories[path->drive];
  const auto& removed = path->components;
  // Refuses the current directory and every parent of it: with A\B\C current, removing A\B matches
  // on its two components, while A\B\D does not.
  if (current.size() >= removed.size() && std::equal(removed.begin(), removed.end(), current.begin())) {
    return Fail(regs, DosError::RemoveCurrentDirectory);
  }
  std::filesystem::path host = where->folder->HostPathOf(*entry);
  // rmdir refuses a symbolic link, so emptying the folder behind one would lose its attributes for
  // nothing.
  if (!entry->via_link) DropLoneAttributeFile(host);
  if (::rmdir(host.c_str()) != 0) return Fail(regs, DosErrorOfHost(errno, DosError::PathNotFound));
  // Copied while the entry is still listed, as Remove takes it out and the name is needed once
  // more after that.
  std::string name = entry->DosName();
  where->folder->Remove(name);
  where->folder->ForgetAttributes(name);
  where->drive->ForgetFolder(removed);
  Succeed(regs);
}

// Failure shows only as FFFFh in AX; the carry flag is not touched on either path.
void GetFreeSpace(KernelState& k, Registers& regs) {
  HostDrive* drive = k.Drive(DriveOfRegister(k, regs.dl()));
  if (drive == nullptr) {
    regs.ax = 0xFFFF;
    return;
  }
  std::error_code ec;
  std::filesystem::space_info space = std::filesystem::space(drive->HostRoot(), ec);
  // A 100 GiB disk has 3,276,800 clusters and is reported as 65524, which also keeps both counts
  // within 16 bits. If the host cannot tell, the drive shows as having no space rather than as
  // invalid.
  uintmax_t total = ec ? 0 : std::min<uintmax_t>(space.capacity / ClusterBytes, MostClusters);
  uintmax_t free = ec ? 0 : std::min<uintmax_t>(space.available / ClusterBytes, total);
  regs.ax = SectorsPerCluster;
  regs.bx = static_cast<uint16_t>(free);
  regs.cx = BytesPerSector;
  regs.dx = static_cast<uint16_t>(total);
}

}  // namespace zv::pc::dos
