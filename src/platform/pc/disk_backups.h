// A backup before every write to a disk: the sectors' old contents go into
// the machine folder's backups/ first, one file per write, with a line in
// backups/backups.log that says where they came from and how to put them
// back. A user who let the program write a sector by mistake (a restored
// MBR, a cured diskette) can always go back. A write whose backup cannot
// be kept is not made: the caller sees the write fail.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/pc/disk.h"
#include "platform/pc/disk_wrapper.h"

namespace zv::pc {

class DiskBackups {
 public:
  using Now = std::function<std::time_t()>;

  // Keeps backups in `machine_folder`/backups, made at the first one. The
  // file names carry the host's local time, which `now` gives.
  explicit DiskBackups(std::filesystem::path machine_folder, Now now = [] { return std::time(nullptr); });

  // Keeps `old_contents` (whole sectors of `disk` from `lba` on) as a new
  // file and logs it, both flushed to the host disk. Returns the file, or an
  // empty path when the backup could not be kept whole.
  std::filesystem::path Keep(const Disk& disk, uint64_t lba, std::span<const uint8_t> old_contents);
  // Logs a write the medium refused before anything was kept or written,
  // and why: nothing was lost, and the user learns why the guest saw a
  // failed write.
  void LogRefusal(const Disk& disk, uint64_t lba, size_t bytes, const std::string& why);

  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& log() const { return log_; }

 private:
  std::filesystem::path machine_folder_;
  std::filesystem::path folder_;
  std::filesystem::path log_;
  Now now_;
};

// Any disk with a backup before each of its writes.
class BackedUpDisk final : public DiskWrapper {
 public:
  BackedUpDisk(std::unique_ptr<Disk> inner, DiskBackups& backups) : DiskWrapper(std::move(inner)), backups_(backups) {}

  // Reads what is there, keeps it, then writes; false, with the medium as
  // it was, when the old sectors cannot be read or their backup not kept.
  bool Write(uint64_t lba, std::span<const uint8_t> from) override { return BackUpAndWrite(lba, from, true); }
  std::optional<std::string> WriteRefusal(uint64_t lba, std::span<const uint8_t> from) const override {
    return inner().WriteRefusal(lba, from);
  }
  // A wrapper in front that asked the refusal has it asked no second time.
  bool WriteAsked(uint64_t lba, std::span<const uint8_t> from) override { return BackUpAndWrite(lba, from, false); }

 private:
  bool BackUpAndWrite(uint64_t lba, std::span<const uint8_t> from, bool ask_refusal);

  DiskBackups& backups_;
};

// `open`'s disks, each behind a BackedUpDisk keeping into `backups`, which
// must outlive them.
DiskOpener WithBackups(DiskBackups& backups, DiskOpener open = OpenDiskImage);

}  // namespace zv::pc
