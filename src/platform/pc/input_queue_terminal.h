// A person at a terminal: events are there as soon as the user makes them,
// whether the program waits or polls, and a waiting program gives the
// terminal a moment instead of spinning.
#pragma once

#include "platform/pc/input_queue.h"

namespace zv::pc {

class TerminalInput final : public InputQueue {
 public:
  TerminalInput(Console& console, VirtualClock& clock, ScreenSource screen)
      : InputQueue(console, clock, std::move(screen)) {
    // The reset button acts at the program's next call into the machine, as
    // an interrupt does: a program at work may not look at the keyboard for
    // a long time.
    looks_at_calls_ = true;
  }

 private:
  bool Available(const Entry& entry) const override;
  void Refill() override;
  void Wait() override;
};

}  // namespace zv::pc
