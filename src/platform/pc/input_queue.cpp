#include "platform/pc/input_queue.h"

#include <algorithm>

#include "lowlevel/platform.h"

namespace zv::pc {
namespace {

// How long a terminal may keep a waiting program before it looks again.
constexpr int TerminalBlockMs = 30;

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

}  // namespace

InputQueue::InputQueue(Console& console, VirtualClock& clock, ScreenSource screen)
    : console_(console), clock_(clock), screen_(std::move(screen)) {
  // A script's first wait counts from power-on.
  if (!console_.Interactive()) Pull(0);
}

bool InputQueue::Available(const Entry& entry) const {
  if (entry.due_ms > clock_.ElapsedMs()) return false;
  return console_.Interactive() || entry.timed || entry.released ||
         clock_.ElapsedMs() >= entry.due_ms + TypeAheadMs;
}

bool InputQueue::Pull(int block_ms) {
  for (;;) {
    std::optional<InputEvent> event = console_.NextInput(block_ms);
    if (!event) return false;
    const uint64_t now = clock_.ElapsedMs();
    if (event->kind == InputEvent::Kind::Wait) {
      pending_due_ms_ = std::max(now, pending_due_ms_.value_or(now)) + event->wait_ms;
      block_ms = 0;
      continue;
    }
    Entry entry{*event, now, false, false};
    if (pending_due_ms_) {
      entry.due_ms = *pending_due_ms_;
      entry.timed = true;
      pending_due_ms_.reset();
    }
    queue_.push_back(entry);
    return true;
  }
}

// A terminal hands over whatever the user did meanwhile; a script is read
// only as far as needed, so that a wait starts when the event before it has
// been taken.
void InputQueue::Refill() {
  if (console_.Interactive()) {
    while (Pull(0)) {
    }
  } else if (queue_.empty()) {
    Pull(0);
  }
}

void InputQueue::NothingForPoll() {
  if (console_.Interactive()) return;
  if (!queue_.empty() || pending_due_ms_ || !console_.Exhausted()) {
    polled_empty_since_ms_.reset();
    return;
  }
  const uint64_t now = clock_.ElapsedMs();
  if (!polled_empty_since_ms_) {
    polled_empty_since_ms_ = now;
  } else if (now - *polled_empty_since_ms_ >= PolledAwayMs) {
    throw MachineHalt(MachineHalt::Reason::InputExhausted);
  }
}

std::optional<uint16_t> InputQueue::PeekKey() {
  Refill();
  for (const Entry& entry : queue_) {
    if (!Available(entry)) break;
    if (entry.event.kind == InputEvent::Kind::Key) return entry.event.key;
  }
  NothingForPoll();
  return std::nullopt;
}

std::optional<uint16_t> InputQueue::TakeKey() {
  Refill();
  for (size_t i = 0; i < queue_.size() && Available(queue_[i]); ++i) {
    if (queue_[i].event.kind != InputEvent::Kind::Key) continue;
    const uint16_t key = queue_[i].event.key;
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    Consumed();
    return key;
  }
  NothingForPoll();
  return std::nullopt;
}

std::optional<InputEvent> InputQueue::TakeMouse() {
  Refill();
  for (size_t i = 0; i < queue_.size() && Available(queue_[i]); ++i) {
    if (queue_[i].event.kind != InputEvent::Kind::Mouse) continue;
    const InputEvent event = queue_[i].event;
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
    Consumed();
    return event;
  }
  NothingForPoll();
  return std::nullopt;
}

void InputQueue::Consumed() {
  polled_empty_since_ms_.reset();
  consumed_since_block_ = true;
  looked_again_ = false;
  if (!console_.Interactive() && queue_.empty()) Pull(0);
}

void InputQueue::Block() {
  if (console_.InterruptRequested()) throw MachineHalt(MachineHalt::Reason::Interrupted);
  if (!blocked_before_ || consumed_since_block_) {
    console_.Show(screen_(), ShowReason::Blocking);
    blocked_before_ = true;
    consumed_since_block_ = false;
  }
  const uint64_t now = clock_.ElapsedMs();
  if (console_.Interactive()) {
    // Whatever is there already is not what the program waits for; give
    // the user a moment, never spin.
    const auto waiting = std::find_if(queue_.begin(), queue_.end(), [&](const Entry& e) { return !Available(e); });
    std::optional<uint64_t> due = waiting != queue_.end() ? std::optional(waiting->due_ms) : pending_due_ms_;
    if (due && *due > now) {
      console_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(*due - now, TerminalBlockMs)));
    } else {
      Pull(TerminalBlockMs);
    }
    return;
  }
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
    } else {
      throw MachineHalt(MachineHalt::Reason::InputExhausted);
    }
  }
  if (next->due_ms > now) clock_.AdvanceToMs(next->due_ms);
  next->released = true;
}

}  // namespace zv::pc
