/*
 * Wraps the POSIX write, fsync and close calls so that errors come back as errno values instead of
 * exceptions.
 */
#include "platform/host/host_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zv::host {
namespace {

int Sync(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return errno;
  // The error is taken as a value here, before close can overwrite errno.
  const int error = SyncDescriptor(fd);
  ::close(fd);
  return error;
}

}  // namespace

Written WriteAll(int fd, std::span<const uint8_t> bytes, std::optional<uint64_t> offset) {
  Written written;
  while (written.bytes < bytes.size()) {
    const uint8_t* from = bytes.data() + written.bytes;
    const size_t left = bytes.size() - written.bytes;
    // Both the pointer and the offset move on by what was taken: if 60 of 100 bytes at 512 went
    // out, the next call writes 40 at 572.
    const ssize_t put = offset ? ::pwrite(fd, from, left, static_cast<off_t>(*offset + written.bytes))
                               : ::write(fd, from, left);
    // A signal came before any byte was taken, so the same range is tried again.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A host that takes nothing without saying why is full.
      written.error = put < 0 ? errno : ENOSPC;
      break;
    }
    written.bytes += static_cast<size_t>(put);
  }
  return written;
}

int SyncFolder(const std::filesystem::path& folder) { return Sync(folder, O_RDONLY | O_DIRECTORY); }

int SyncFile(const std::filesystem::path& file) { return Sync(file, O_RDONLY); }

int SyncDescriptor(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int CloseDescriptor(int fd) { return ::close(fd) == 0 ? 0 : errno; }

}  // namespace zv::host
