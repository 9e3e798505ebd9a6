// The signals that end a run from outside (SIGINT, SIGTERM, SIGQUIT from
// Ctrl-\ and SIGHUP from a closed terminal window): instead of killing the
// process with the terminal still in raw mode, they raise a flag that the
// consoles report as InterruptRequested; the virtual PC then stops the run
// and the launcher restores the terminal and exits 128 + the signal's number.
#pragma once

#include <array>
#include <csignal>

namespace zv::frontend {

// Installs the handlers for as long as it lives and puts the previous ones
// back afterwards; a signal the process was started ignoring is left
// ignored. One at a time: the flag is process-wide.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  std::array<struct sigaction, 4> previous_{};
};

// True once one of the signals arrived while a guard was installed.
bool InterruptSignalled();

// The number of the first of them that arrived; 0 while none has.
int InterruptSignalNumber();

}  // namespace zv::frontend
