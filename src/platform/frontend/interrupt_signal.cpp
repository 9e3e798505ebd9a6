#include "platform/frontend/interrupt_signal.h"

namespace zv::frontend {
namespace {

// The one piece of mutable static state in the program: a signal handler
// can reach nothing else, and volatile sig_atomic_t is the only type the
// language lets it write safely.
volatile std::sig_atomic_t interrupt_flag = 0;

extern "C" void OnInterruptSignal(int) { interrupt_flag = 1; }

}  // namespace

InterruptGuard::InterruptGuard() {
  interrupt_flag = 0;
  struct sigaction action {};
  action.sa_handler = OnInterruptSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocked read returns, so the console sees the flag at
  // once instead of after the next key.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, &previous_int_);
  sigaction(SIGTERM, &action, &previous_term_);
}

InterruptGuard::~InterruptGuard() {
  sigaction(SIGINT, &previous_int_, nullptr);
  sigaction(SIGTERM, &previous_term_, nullptr);
}

bool InterruptSignalled() { return interrupt_flag != 0; }

}  // namespace zv::frontend
