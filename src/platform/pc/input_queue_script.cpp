#include "platform/pc/input_queue_script.h"

#include <algorithm>

#include "lowlevel/platform.h"

namespace zv::pc {
namespace {

// A scripted user who sees the program busy for a while types ahead: an
// event the program has not waited for reaches its polls once this much
// virtual time has passed. Loops that poll between delays (a scrolling
// list that stops on a key) so see the key; a loop that only polls, with
// no time passing, still leaves the event for the next wait.
constexpr uint64_t TypeAheadMs = 1000;

// A loop that polls between delays and ends only on a key (the scrolling
// credits) waits for a key as surely as a read does, but never blocks.
// Once the script has nothing left, a minute of virtual time polled away
// ends the run as a used-up script; no work of the program lets that much
// virtual time pass between two looks at the keyboard.
constexpr uint64_t PolledAwayMs = 60'000;

// A call into a real PC's BIOS or DOS takes well over a microsecond, so this
// many calls in a row that neither wait, take input nor let virtual time
// pass stand for more than a minute of a program that spins. No work of the
// program comes near: a check of a hundred thousand files makes a few
// million calls, and the file check's delays and the dialogs' waits come
// in between.
constexpr uint64_t SpinningCalls = 60'000'000;

}  // namespace

ScriptedInput::ScriptedInput(Console& console, VirtualClock& clock, ScreenSource screen)
    : InputQueue(console, clock, std::move(screen)) {
  spinning_calls_ = SpinningCalls;
  // A script's first wait counts from power-on.
  Pull(0);
}

bool ScriptedInput::Available(const Entry& entry) const {
  if (entry.due_ms > clock_.ElapsedMs()) return false;
  return entry.timed || entry.released || clock_.ElapsedMs() >= entry.due_ms + TypeAheadMs;
}

void ScriptedInput::Refill() {
  // A used-up script stays used up: the polls of a program at work need
  // not ask the console again.
  if (!queue_.empty() || drained_) return;
  if (!Pull(0)) drained_ = console_.Exhausted();
}

void ScriptedInput::NothingForPoll() {
  if (!queue_.empty() || pending_due_ms_ || !(drained_ || console_.Exhausted())) {
    polled_empty_since_ms_.reset();
    return;
  }
  const uint64_t now = clock_.ElapsedMs();
  if (!polled_empty_since_ms_) {
    polled_empty_since_ms_ = now;
  } else if (now - *polled_empty_since_ms_ >= PolledAwayMs) {
    if (!MoreInput()) End(EndCause::PolledAway);
    polled_empty_since_ms_.reset();
  }
}

void ScriptedInput::Append(const InputEvent& event) { Enqueue(Entry{event, clock_.ElapsedMs(), false, false}); }

void ScriptedInput::End(EndCause cause) {
  end_cause_ = cause;
  throw MachineHalt(MachineHalt::Reason::InputExhausted);
}

void ScriptedInput::Spinning() { End(EndCause::Spinning); }

void ScriptedInput::Consumed() {
  calls_without_progress_ = 0;
  polled_empty_since_ms_.reset();
  looked_again_ = false;
  if (queue_.empty()) Pull(0);
}

void ScriptedInput::Wait() {
  calls_without_progress_ = 0;
  const uint64_t now = clock_.ElapsedMs();
  // An event already made but not yet taken: the program may simply not
  // have looked for it since (a mouse driver still reporting the release
  // of the click before). Let it look once more; if it waits again without
  // taking it, it does not watch that kind of input, and the event is lost
  // as it would be on a real PC.
  const auto made = [&](const Entry& e) { return Available(e); };
  if (std::any_of(queue_.begin(), queue_.end(), made)) {
    if (!looked_again_) {
      looked_again_ = true;
      return;
    }
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), made), queue_.end());
  }
  looked_again_ = false;
  // The scripted user acts: the first event not yet made is made now, or
  // virtual time runs on to the one that is due next.
  auto next = std::find_if(queue_.begin(), queue_.end(), [&](const Entry& e) { return !Available(e); });
  if (next == queue_.end()) {
    if (Pull(0)) {
      next = queue_.end() - 1;
    } else if (pending_due_ms_) {
      clock_.AdvanceToMs(*pending_due_ms_);  // a script that ends in a wait
      pending_due_ms_.reset();
      return;
    } else if (MoreInput() && !queue_.empty()) {
      next = std::find_if(queue_.begin(), queue_.end(), [&](const Entry& e) { return !Available(e); });
      if (next == queue_.end()) return;
    } else {
      End(EndCause::ScriptUsedUp);
    }
  }
  if (next->due_ms > now) clock_.AdvanceToMs(next->due_ms);
  // A reset is not waited for: it acts as it is made, when Block returns.
  next->released = true;
}

}  // namespace zv::pc
