#include "platform/frontend/interrupt_signal.h"

namespace zv::frontend {
namespace {

constexpr std::array<int, 4> EndingSignals = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

// The one piece of mutable static state in the program: a signal handler
// can reach nothing else, and volatile sig_atomic_t is the only type the
// language lets it write safely.
volatile std::sig_atomic_t interrupt_signal = 0;

// The first signal decides the exit status; a second one (a hang-up after
// Ctrl-C) does not change it.
extern "C" void OnInterruptSignal(int number) {
  if (interrupt_signal == 0) interrupt_signal = number;
}

}  // namespace

InterruptGuard::InterruptGuard() {
  interrupt_signal = 0;
  struct sigaction action {};
  action.sa_handler = OnInterruptSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocked read returns, so the console sees the flag at
  // once instead of after the next key.
  action.sa_flags = 0;
  for (size_t i = 0; i < EndingSignals.size(); ++i) {
    sigaction(EndingSignals[i], nullptr, &previous_[i]);
    // A signal ignored when the run starts stays ignored: nohup's SIGHUP,
    // SIGINT and SIGQUIT of a job a shell started in the background.
    if (previous_[i].sa_handler != SIG_IGN) sigaction(EndingSignals[i], &action, nullptr);
  }
}

InterruptGuard::~InterruptGuard() {
  for (size_t i = 0; i < EndingSignals.size(); ++i) sigaction(EndingSignals[i], &previous_[i], nullptr);
}

bool InterruptSignalled() { return interrupt_signal != 0; }

int InterruptSignalNumber() { return interrupt_signal; }

}  // namespace zv::frontend
