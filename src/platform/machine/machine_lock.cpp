#include "platform/machine/machine_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace zv::machine {
namespace {

bool ReadOnlyPlace(int error) { return error == EACCES || error == EROFS || error == EPERM; }

// The holder's process id as it wrote it into the lock file; empty when
// there is none to read (a folder locked on itself).
std::string HolderOf(int fd) {
  std::array<char, 32> text{};
  const ssize_t got = ::pread(fd, text.data(), text.size() - 1, 0);
  if (got <= 0) return {};
  std::string holder(text.data(), static_cast<size_t>(got));
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
  for (char c : holder) {
    if (c < '0' || c > '9') return {};
  }
  return holder;
}

}  // namespace

MachineLock::MachineLock(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / LockFileName;
  bool on_file = true;
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0 && ReadOnlyPlace(errno)) {
    on_file = false;
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd_ < 0) throw MachineError((on_file ? file : folder).string() + ": cannot be opened: " + std::strerror(errno));

  int result = 0;
  do {
    result = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    const std::string holder = on_file ? HolderOf(fd_) : std::string();
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK) {
      throw MachineError(folder.string() + ": another run" + (holder.empty() ? "" : " (process " + holder + ")") +
                         " holds this machine folder; one run at a time");
    }
    throw MachineError((on_file ? file : folder).string() + ": cannot be locked: " + std::strerror(error));
  }
  if (on_file) {
    // Only a hint for the next run's message; a failure to write it does
    // not weaken the lock.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) == 0) {
      [[maybe_unused]] const ssize_t put = ::pwrite(fd_, pid.data(), pid.size(), 0);
    }
  }
}

MachineLock::~MachineLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zv::machine
