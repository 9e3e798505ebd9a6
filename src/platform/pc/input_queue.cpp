#include "platform/pc/input_queue.h"

#include <algorithm>
#include <exception>

#include "lowlevel/platform.h"
#include "platform/pc/input_queue_script.h"
#include "platform/pc/input_queue_terminal.h"

namespace zv::pc {

InputQueue::InputQueue(Console& console, VirtualClock& clock, ScreenSource screen)
    : console_(console), clock_(clock), screen_(std::move(screen)) {}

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
    Enqueue(entry);
    return true;
  }
}

bool InputQueue::IsReset(const Entry& entry) { return entry.event.kind == InputEvent::Kind::Reset; }

void InputQueue::Enqueue(const Entry& entry) {
  queue_.push_back(entry);
  if (IsReset(entry)) reset_queued_ = true;
}

std::optional<uint16_t> InputQueue::PeekKey() {
  Look();
  for (const Entry& entry : queue_) {
    if (!Available(entry)) break;
    if (entry.event.kind == InputEvent::Kind::Key) return entry.event.key;
  }
  NothingForPoll();
  return std::nullopt;
}

std::optional<uint16_t> InputQueue::TakeKey() {
  Look();
  for (size_t i = 0; i < queue_.size() && Available(queue_[i]); ++i) {
    if (queue_[i].event.kind != InputEvent::Kind::Key) continue;
    const uint16_t key = queue_[i].event.key;
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    Took();
    return key;
  }
  NothingForPoll();
  return std::nullopt;
}

std::optional<InputEvent> InputQueue::TakeMouse() {
  Look();
  for (size_t i = 0; i < queue_.size() && Available(queue_[i]); ++i) {
    if (queue_[i].event.kind != InputEvent::Kind::Mouse) continue;
    const InputEvent event = queue_[i].event;
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
    Took();
    return event;
  }
  NothingForPoll();
  return std::nullopt;
}

void InputQueue::Block() {
  StartBlock();
  // A reset made before the wait acts before the policy lets go of the
  // events the program did not take; one made while it waits, at once.
  ResetIfPressed();
  Wait();
  ResetIfPressed();
}

void InputQueue::Look() {
  Refill();
  ResetIfPressed();
}

// The button acts the moment it is pressed, whatever the program does with
// the keys: those typed before it are lost with the memory they went to.
void InputQueue::ResetIfPressed() {
  if (!reset_pressed_ && !reset_queued_) return;  // the common look: no press anywhere
  if (std::uncaught_exceptions() > 0 || InCleanup()) return;
  if (!reset_pressed_) {
    const auto made = [&](const Entry& entry) { return Available(entry); };
    const auto last = std::find_if_not(queue_.begin(), queue_.end(), made);
    const auto reset = std::find_if(queue_.begin(), last, IsReset);
    if (reset == last) {
      reset_queued_ = std::any_of(last, queue_.end(), IsReset);
      return;
    }
    queue_.erase(queue_.begin(), reset + 1);
    reset_queued_ = std::any_of(queue_.begin(), queue_.end(), IsReset);
    reset_pressed_ = true;
    // The program that starts after it has taken nothing yet: its first
    // wait gets a picture of its own.
    Took();
  }
  throw MachineReset();
}

void InputQueue::Took() {
  consumed_since_block_ = true;
  Consumed();
}

void InputQueue::StartBlock() {
  if (console_.InterruptRequested()) throw MachineHalt(MachineHalt::Reason::Interrupted);
  if (!blocked_before_ || consumed_since_block_) {
    console_.Show(screen_(), ShowReason::Blocking);
    blocked_before_ = true;
    consumed_since_block_ = false;
  }
}

std::unique_ptr<InputQueue> MakeInputQueue(Console& console, VirtualClock& clock, InputQueue::ScreenSource screen) {
  if (console.Interactive()) return std::make_unique<TerminalInput>(console, clock, std::move(screen));
  return std::make_unique<ScriptedInput>(console, clock, std::move(screen));
}

}  // namespace zv::pc
