#include "platform/pc/disk_backups.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/host/host_io.h"
#include "platform/machine/container_format.h"

namespace zv::pc {
namespace {

constexpr const char* FolderName = "backups";
constexpr const char* LogName = "backups.log";

// The host's local time, as a user reads it off their clock.
std::string TimeText(std::time_t when, const char* format) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

std::string HexByte(uint8_t value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// A path as the log's dd line gives it: relative to the machine folder
// when it lies inside, and quoted for a shell when it holds anything but
// the characters that need no quoting.
std::string ShellPath(const std::filesystem::path& path, const std::filesystem::path& machine_folder) {
  std::filesystem::path shown = path;
  const std::filesystem::path relative = path.lexically_relative(machine_folder);
  if (!relative.empty() && *relative.begin() != "..") shown = relative;
  const std::string text = shown.string();
  bool plain = !text.empty();
  for (char c : text) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
    plain = plain && safe;
  }
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The shell command, run in the machine folder, that writes the kept
// sectors back: dd into a raw image; qemu-io into a container, whose file
// holds the sectors elsewhere than their place on the disk.
std::string PutBackCommand(const Disk& disk, const std::string& backup, const std::string& image, uint64_t lba,
                           size_t bytes) {
  const auto format = disk.Format();
  if (!format || *format == machine::ContainerFormat::Raw || *format == machine::ContainerFormat::Unsupported) {
    return "dd if=" + backup + " of=" + image + " bs=512 seek=" + std::to_string(lba) + " conv=notrunc";
  }
  return "qemu-io -f " + std::string(machine::QemuDriverName(*format)) + " -c 'write -q -s " + backup + " " +
         std::to_string(lba * SectorBytes) + " " + std::to_string(bytes) + "' " + image;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) { return host::WriteAll(fd, bytes).error == 0; }

bool WriteAll(int fd, const std::string& text) {
  return WriteAll(fd, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A new file with exactly `bytes`, flushed; false, with no file left, when
// it cannot be made whole.
bool WriteNewFile(const std::filesystem::path& file, std::span<const uint8_t> bytes, bool& name_taken) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  name_taken = fd < 0 && errno == EEXIST;
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (written && closed) return true;
  ::unlink(file.c_str());
  return false;
}

bool AppendLine(const std::filesystem::path& file, const std::string& line) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, line) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && written;
}

// How every line of the log begins: when, which drive, which sectors of
// which image.
std::string LineStart(std::time_t when, const Disk& disk, uint64_t lba, size_t bytes,
                      const std::filesystem::path& machine_folder) {
  const uint64_t sectors = (bytes + SectorBytes - 1) / SectorBytes;
  return TimeText(when, "%Y-%m-%d %H:%M:%S") + "  drive " + HexByte(disk.drive()) + "h  LBA " + std::to_string(lba) +
         "  " + std::to_string(sectors) + (sectors == 1 ? " sector" : " sectors") + " of " +
         ShellPath(disk.settings().image, machine_folder);
}

}  // namespace

DiskBackups::DiskBackups(std::filesystem::path machine_folder, Now now)
    : machine_folder_(std::move(machine_folder)),
      folder_(machine_folder_ / FolderName),
      log_(folder_ / LogName),
      now_(std::move(now)) {}

std::filesystem::path DiskBackups::Keep(const Disk& disk, uint64_t lba, std::span<const uint8_t> old_contents) {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error || !std::filesystem::is_directory(folder_, error)) return {};

  const std::time_t when = now_();
  const uint64_t sectors = (old_contents.size() + SectorBytes - 1) / SectorBytes;
  const std::string stem = TimeText(when, "%Y-%m-%d_%H-%M-%S") + "_drive" + HexByte(disk.drive()) + "_lba" +
                           std::to_string(lba) + "_count" + std::to_string(sectors);
  // Several writes in one second, or a run the second after another, get
  // names of their own.
  std::filesystem::path file;
  bool name_taken = true;
  for (int copy = 1; name_taken && copy < 10000; ++copy) {
    file = folder_ / (stem + (copy == 1 ? "" : "_" + std::to_string(copy)) + ".bin");
    if (WriteNewFile(file, old_contents, name_taken)) break;
    if (!name_taken) return {};
  }
  if (name_taken || host::SyncFolder(folder_) != 0) {
    if (!name_taken) ::unlink(file.c_str());
    return {};
  }

  const std::string backup = ShellPath(file, machine_folder_);
  const std::string image = ShellPath(disk.settings().image, machine_folder_);
  const std::string line = LineStart(when, disk, lba, old_contents.size(), machine_folder_) + " kept in " + backup +
                           "; put back: " + PutBackCommand(disk, backup, image, lba, old_contents.size()) + "\n";
  if (!AppendLine(log_, line)) {
    // Unlogged, a backup is hard to find and its write is not made: do not
    // leave it looking like one that was.
    ::unlink(file.c_str());
    return {};
  }
  return file;
}

void DiskBackups::LogRefusal(const Disk& disk, uint64_t lba, size_t bytes, const std::string& why) {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  const std::string line = LineStart(now_(), disk, lba, bytes, machine_folder_) + " not written: " + why + "\n";
  // The write fails whether or not its line can be logged.
  AppendLine(log_, line);
}

bool BackedUpDisk::BackUpAndWrite(uint64_t lba, std::span<const uint8_t> from, bool ask_refusal) {
  // A write the medium refuses anyway changes nothing to keep.
  if (!Present() || !Writable() || !Holds(lba, from.size())) return inner().Write(lba, from);
  // Asked before the old sectors are read, so that the log tells why the
  // write was refused even where they cannot be.
  if (ask_refusal) {
    if (const auto why = inner().WriteRefusal(lba, from)) {
      backups_.LogRefusal(*this, lba, from.size(), *why);
      return false;
    }
  }
  std::vector<uint8_t> old(from.size());
  if (!inner().Read(lba, old)) return false;
  // The sectors hold these bytes already: there is nothing to undo, and
  // nothing to write.
  if (std::equal(old.begin(), old.end(), from.begin(), from.end())) return true;
  if (backups_.Keep(*this, lba, old).empty()) return false;
  return inner().WriteAsked(lba, from);
}

DiskOpener WithBackups(DiskBackups& backups, DiskOpener open) {
  return [&backups, open = std::move(open)](const machine::DiskSettings& settings) -> std::unique_ptr<Disk> {
    std::unique_ptr<Disk> disk = open(settings);
    if (!disk) return disk;
    return std::make_unique<BackedUpDisk>(std::move(disk), backups);
  };
}

}  // namespace zv::pc
