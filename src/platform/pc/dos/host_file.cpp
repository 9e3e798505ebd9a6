/*
 * Opens, measures and stamps host files and puts the host's answers in DOS terms. An open turns
 * its mode into flags, then a single fstat both checks the kind of file and supplies its facts.
 * The later queries share the same conversions, so a size reads alike whichever way it is asked
 * for.
 */
#include "platform/pc/dos/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace zv::pc::dos {
namespace {

// Clamped rather than cut to its low 32 bits: 4294967296 bytes show as 4294967295, where a bare
// cast would give 0.
uint32_t SizeOf(const struct stat& info) {
  auto largest = std::numeric_limits<uint32_t>::max();
  return info.st_size > static_cast<off_t>(largest) ? largest : static_cast<uint32_t>(info.st_size);
}

HostFacts FactsOf(const struct stat& info, LocalStamps& stamps) {
  HostFacts facts;
  facts.size = SizeOf(info);
  facts.stamp = stamps.Of(info.st_mtim.tv_sec);
  return facts;
}

}  // namespace

DosError DosErrorOfHost(int host_errno, DosError missing) {
  switch (host_errno) {
    case ENOENT: return missing;
    case ENOTDIR: return DosError::PathNotFound;
    case EROFS: return DosError::WriteProtected;
    case EMFILE:
    case ENFILE: return DosError::TooManyOpenFiles;
    // ELOOP, which O_NOFOLLOW gives for a link at the last step, ends here, as does EEXIST from
    // CreateNew.
    default: return DosError::AccessDenied;
  }
}

DosResult<HostOpened> OpenHostFile(int dir_fd, const char* name, HostOpen how, LocalStamps& stamps) {
  int flags = O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;
  flags |= how == HostOpen::Read ? O_RDONLY : O_RDWR;
  if (how == HostOpen::Truncate) flags |= O_TRUNC;
  if (how == HostOpen::CreateNew) flags |= O_CREAT | O_EXCL;
  HostOpened opened;
  opened.fd = ::openat(dir_fd, name, flags, 0666);
  if (opened.fd < 0) {
    // A file we may read but not write is one DOS may not write either.
    const bool refused = errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY;
    // Comes before the general mapping, so EROFS gives AccessDenied here but WriteProtected for
    // Truncate and CreateNew.
    if (how == HostOpen::ReadWrite && refused) return DosError::AccessDenied;
    return DosErrorOfHost(errno, DosError::FileNotFound);
  }
  opened.writable = how != HostOpen::Read;
  struct stat info {};
  // Asked of the descriptor, not the name, so the file checked is the one opened; after Truncate
  // its size is already 0.
  if (::fstat(opened.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(opened.fd);
    return DosError::AccessDenied;
  }
  opened.facts = FactsOf(info, stamps);
  // O_NONBLOCK was only there so that a pipe could not hang the open; on a
  // plain file it changes nothing, so it stays rather than cost a call.
  return opened;
}

std::optional<HostFacts> FactsOfHostFile(int fd, LocalStamps& stamps) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return FactsOf(info, stamps);
}

std::optional<uint32_t> SizeOfHostFile(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return SizeOf(info);
}

std::optional<HostFacts> FactsOfHostPath(const std::string& path, LocalStamps& stamps) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return std::nullopt;
  return FactsOf(info, stamps);
}

bool StampHostFile(int fd, DosStamp stamp) {
  struct timespec times[2];
  // UTIME_OMIT keeps the access time as it is; only the modification time changes, to a whole
  // second.
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = HostOfStamp(stamp);
  times[1].tv_nsec = 0;
  return ::futimens(fd, times) == 0;
}

}  // namespace zv::pc::dos
