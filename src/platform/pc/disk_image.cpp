/*
 * Opens a raw image file once, in the constructor, and serves sector reads and writes from that
 * descriptor until the destructor closes it. The size and cylinder count are taken at opening and
 * bound all later requests. When opening fails the descriptor stays -1, and reads, writes and CHS
 * lookups all fail.
 */
#include "platform/pc/disk_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zv::pc {

DiskImage::DiskImage(const machine::DiskSettings& settings) : settings_(settings) {
  if (settings_.image.empty()) return;
  fd_ = ::open(settings_.image.c_str(), O_RDWR | O_CLOEXEC);
  writable_ = fd_ >= 0;
  // Only a refusal of write access leads to a read-only try; other errors, such as a missing file,
  // leave the drive empty.
  if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd_ = ::open(settings_.image.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd_ < 0) return;
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    writable_ = false;
    return;
  }
  size_ = static_cast<uint64_t>(info.st_size);
  const uint64_t cylinder_bytes = uint64_t{settings_.heads} * settings_.sectors_per_track * SectorBytes;
  if (cylinder_bytes != 0) cylinders_ = static_cast<uint32_t>((size_ + cylinder_bytes - 1) / cylinder_bytes);
}

DiskImage::~DiskImage() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<uint64_t> DiskImage::Lba(uint32_t cylinder, uint32_t head, uint32_t sector) const {
  if (sector < 1 || sector > settings_.sectors_per_track) return std::nullopt;
  if (head >= settings_.heads || cylinder >= cylinders_) return std::nullopt;
  // With 2 heads and 18 sectors, cylinder 1, head 0, sector 1 gives (1 * 2 + 0) * 18 + 0 = 36.
  return (uint64_t{cylinder} * settings_.heads + head) * settings_.sectors_per_track + (sector - 1);
}

bool DiskImage::Read(uint64_t lba, std::span<uint8_t> into) const {
  if (fd_ < 0) return false;
  const uint64_t at = lba * SectorBytes;
  if (at + into.size() > size_) return false;
  size_t done = 0;
  while (done < into.size()) {
    const ssize_t got = ::pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(at + done));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file now ends earlier than the size recorded at opening; without this exit
    // the loop would never finish.
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool DiskImage::Write(uint64_t lba, std::span<const uint8_t> from) {
  if (fd_ < 0 || !writable_) return false;
  const uint64_t at = lba * SectorBytes;
  if (at + from.size() > size_) return false;
  size_t done = 0;
  while (done < from.size()) {
    const ssize_t put = ::pwrite(fd_, from.data() + done, from.size() - done, static_cast<off_t>(at + done));
    if (put < 0 && errno == EINTR) continue;
    // Earlier rounds may already have reached the file, so a false result does not mean that
    // nothing changed.
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace zv::pc
