/*
 * Opens one host file at construction and serves sector reads and writes through that descriptor
 * until the destructor closes it. Requests are checked against the image's bounds with Holds, then
 * turned into byte offsets. Write first consults WriteRefusal, which works out what the image
 * would be taken for afterwards, and only then goes on to WriteAsked, the step that changes the
 * file.
 */
#include "platform/pc/raw_disk_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/host_io.h"
#include "platform/machine/container_format.h"

namespace zv::pc {

RawDiskImage::RawDiskImage(const machine::DiskSettings& settings, Access access) : Disk(settings) {
  const auto& image = settings.image;
  if (image.empty()) return;
  if (access == Access::ReadWrite) {
    fd_ = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    writable_ = fd_ >= 0;
  }
  // errno is still that of the failed read-write open; with ReadOnly the test before it settles
  // the matter. A missing file (ENOENT) is not tried again, and the drive stays empty.
  if (fd_ < 0 && (access == Access::ReadOnly || errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd_ = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd_ < 0) return;
  struct stat info {};
  // Directories and devices are turned away, because size_ relies on st_size being the length of a
  // regular file.
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    writable_ = false;
    return;
  }
  size_ = static_cast<uint64_t>(info.st_size);
}

RawDiskImage::~RawDiskImage() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawDiskImage::Read(uint64_t lba, std::span<uint8_t> into) {
  if (fd_ < 0 || !Holds(lba, into.size())) return false;
  return ReadAt(lba * SectorBytes, into);
}

bool RawDiskImage::ReadAt(uint64_t at, std::span<uint8_t> into) const {
  size_t done = 0;
  // pread may return less than asked, so the loop goes on from done. A return of 0 means the file
  // ended early and counts as a failure.
  while (done < into.size()) {
    const ssize_t got = ::pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

std::optional<std::string> RawDiskImage::WriteRefusal(uint64_t lba, std::span<const uint8_t> from) const {
  // No value means no objection, not that the write will succeed: a closed image or a range
  // outside it is left for WriteAsked to reject.
  if (settings().format || fd_ < 0 || !Holds(lba, from.size())) return std::nullopt;
  const uint64_t at = lba * SectorBytes;
  if (!machine::WriteReachesContainerProbe(size_, at, from.size())) return std::nullopt;
  // Through the image opened, and only what the write leaves of the bytes
  // the format is told by.
  const auto told = machine::DetectContainerAfterWrite(
      size_, at, from, [this](uint64_t offset, std::span<uint8_t> into) { return ReadAt(offset, into); });
  if (!told) return "the image could not be read to tell what the write would make of it";
  if (*told == machine::ContainerFormat::Raw) return std::nullopt;
  const std::string what = *told == machine::ContainerFormat::Unsupported
                               ? "an image of a format the virtual PC does not read"
                               : "a " + std::string(machine::ContainerName(*told)) + " image";
  return "the write would make this raw image read as " + what +
         " (its format is told by its content; format = \"raw\" in its [[disk]] lets such writes through)";
}

bool RawDiskImage::Write(uint64_t lba, std::span<const uint8_t> from) {
  if (WriteRefusal(lba, from)) return false;
  return WriteAsked(lba, from);
}

// Makes no format check of its own, so a direct call writes even what WriteRefusal objects to.
bool RawDiskImage::WriteAsked(uint64_t lba, std::span<const uint8_t> from) {
  if (fd_ < 0 || !writable_ || !Holds(lba, from.size())) return false;
  if (host::WriteAll(fd_, from, lba * SectorBytes).error != 0) return false;
  // On the host disk before the program is told it is done: a restored
  // MBR must survive a power cut right after the program says so.
  return ::fdatasync(fd_) == 0;
}

}  // namespace zv::pc
