#include "platform/pc/input_queue_terminal.h"

#include <algorithm>

namespace zv::pc {
namespace {

// How long a terminal may keep a waiting program before it looks again.
constexpr int TerminalBlockMs = 30;

}  // namespace

bool TerminalInput::Available(const Entry& entry) const { return entry.due_ms <= clock_.ElapsedMs(); }

// Whatever the user did meanwhile is the program's to see.
void TerminalInput::Refill() {
  while (Pull(0)) {
  }
}

void TerminalInput::Wait() {
  const uint64_t now = clock_.ElapsedMs();
  // Whatever is there already is not what the program waits for; give the
  // user a moment, never spin.
  const auto waiting = std::find_if(queue_.begin(), queue_.end(), [&](const Entry& e) { return !Available(e); });
  std::optional<uint64_t> due = waiting != queue_.end() ? std::optional(waiting->due_ms) : pending_due_ms_;
  if (due && *due > now) {
    console_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(*due - now, TerminalBlockMs)));
  } else {
    Pull(TerminalBlockMs);
  }
}

}  // namespace zv::pc
