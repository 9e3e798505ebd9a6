// SIGINT and SIGTERM during a run: instead of killing the process with the
// terminal still in raw mode, they raise a flag that the consoles report as
// InterruptRequested; the virtual PC then stops the run and the launcher
// restores the terminal and exits 130.
#pragma once

#include <csignal>

namespace zv::frontend {

// Installs the handlers for as long as it lives and puts the previous ones
// back afterwards. One at a time: the flag is process-wide.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction previous_int_ {};
  struct sigaction previous_term_ {};
};

// True once SIGINT or SIGTERM arrived while a guard was installed.
bool InterruptSignalled();

}  // namespace zv::frontend
