// A disk that fills up half-way through a write, for the tests that show
// such a write losing nothing and leaving nothing behind. A file size limit
// stands in for it: a file cannot grow past the limit, and the write that
// would make it fails (EFBIG) instead of killing the process with SIGXFSZ.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace zv::testing {

// Files of this process are limited to `limit` bytes while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    if (::getrlimit(RLIMIT_FSIZE, &before_) != 0) throw std::runtime_error("getrlimit failed");
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before_;
    small.rlim_cur = limit;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) throw std::runtime_error("setrlimit failed");
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  void (*previous_handler_)(int) = SIG_DFL;
};

// The exit code of a child whose write failed soundly.
inline constexpr int FullDiskSound = 101;

// What a test found after the failed write, and the line that says so.
struct FullDiskVerdict {
  bool sound;
  std::string said;
};

// For the child of EXPECT_EXIT: runs `write` with files limited to `limit`
// bytes and ends the process, with FullDiskSound when it threw `Error` and
// `check(error)` found the outcome sound, with 1 when not (its line on
// standard error either way), and with 0 when nothing was thrown.
template <typename Error, typename Write, typename Check>
[[noreturn]] void WriteOnAFullDisk(rlim_t limit, Write write, Check check) {
  const FileSizeLimit full(limit);
  try {
    write();
  } catch (const Error& error) {
    const FullDiskVerdict verdict = check(error);
    std::fprintf(stderr, "%s\n", verdict.said.c_str());
    _exit(verdict.sound ? FullDiskSound : 1);
  }
  _exit(0);
}

}  // namespace zv::testing
