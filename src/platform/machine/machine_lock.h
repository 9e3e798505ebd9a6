// One run per machine folder: two runs on one folder would write the same
// images, tables and log at once. The lock is an advisory one (flock) on
// machine.lock in the folder, which goes with the process however it ends,
// kill -9 included; the file itself may stay behind and means nothing
// then. A folder the run may only read is locked on the folder itself.
#pragma once

#include <filesystem>

#include "platform/machine/machine_error.h"

namespace zv::machine {

inline constexpr const char* LockFileName = "machine.lock";

class MachineLock {
 public:
  // Takes the lock at once or throws MachineError naming the folder: one
  // that another run holds (its process id in the message when known), or
  // one that cannot be locked at all.
  explicit MachineLock(const std::filesystem::path& folder);
  ~MachineLock();
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace zv::machine
