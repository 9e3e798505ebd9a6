// The keyboard's and the mouse's events in the order the console gives
// them, and what it means for the program to wait for them. Who stands
// behind the console decides that: a person at a terminal
// (TerminalInput) or a key script (ScriptedInput); the keyboard and the
// mouse see only this interface.
//
// The program waits ("blocks") when it reads a key with none there, or when
// it gives up its time slice while it idles. The first block after input
// was taken shows the screen with ShowReason::Blocking; that is when screen
// dumps are written.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "platform/pc/console.h"
#include "platform/pc/virtual_clock.h"

namespace zv::pc {

class InputQueue {
 public:
  using ScreenSource = std::function<ScreenView()>;

  virtual ~InputQueue() = default;
  InputQueue(const InputQueue&) = delete;
  InputQueue& operator=(const InputQueue&) = delete;

  // The first key the program can have now, left in place.
  std::optional<uint16_t> PeekKey();
  // Takes it. Mouse events that came before it are lost, as clicks are for a
  // program that does not watch the mouse.
  std::optional<uint16_t> TakeKey();
  // The first mouse event the program can have now; keys before it stay.
  std::optional<InputEvent> TakeMouse();

  // The program waits for input. Returns when something may have become
  // available; throws MachineHalt when no more input will come or the user
  // interrupts the run.
  void Block();

  // The program called into the machine (an interrupt, a far call). It
  // comes with every call, so what a policy asks of it is set once and
  // looked at here without a call of its own.
  void MachineCalled() {
    if (looks_at_calls_) return LookAtCall();
    if (spinning_calls_ == 0) return;
    const uint64_t now = clock_.ElapsedMs();
    if (now != clock_at_last_call_ms_) {
      clock_at_last_call_ms_ = now;
      calls_without_progress_ = 0;
    } else if (++calls_without_progress_ >= spinning_calls_) {
      Spinning();
    }
  }

  // Block, the three looks above and, at a terminal, the calls into the
  // machine throw MachineReset once the reset button (an event of kind
  // Reset) is pressed, and go on throwing it until the machine is reset: a
  // cleanup that had to swallow it (a destructor must not throw) does not
  // lose the press. While an exception unwinds nothing throws it, so the
  // cleanups on the way out may call the machine.
  void MachineWasReset() { reset_pressed_ = false; }

  // Nor inside a program's cleanup (Platform::BeginCleanup): the press
  // stays for the first look after it.
  void BeginCleanup() { ++cleanups_; }
  void EndCleanup() { --cleanups_; }
  bool InCleanup() const { return cleanups_ > 0; }

  // Why the policy ended the run with MachineHalt(InputExhausted).
  enum class EndCause { None, ScriptUsedUp, PolledAway, Spinning };
  EndCause end_cause() const { return end_cause_; }

  size_t Queued() const { return queue_.size(); }

 protected:
  struct Entry {
    InputEvent event;
    uint64_t due_ms = 0;
    bool timed = false;     // came after a wait: due_ms alone decides
    bool released = false;  // a scripted event the program has waited for
  };

  InputQueue(Console& console, VirtualClock& clock, ScreenSource screen);

  // Whether the program can have this event now.
  virtual bool Available(const Entry& entry) const = 0;
  // Brings what the console has in, before the program looks.
  virtual void Refill() = 0;
  // The policy's part of Block: what the user does while the program waits.
  virtual void Wait() = 0;
  // The program looked and found nothing it wanted.
  virtual void NothingForPoll() {}
  // The program took an event.
  virtual void Consumed() {}
  // The program made spinning_calls_ calls in a row without waiting, taking
  // input or letting virtual time pass.
  virtual void Spinning() {}

  // One more event from the console behind the last one, after the waits
  // that come before it; false when none.
  bool Pull(int block_ms);
  // Puts an event behind the others; every event enters the queue here.
  void Enqueue(const Entry& entry);
  // What the program would find if it looked now: the console's events
  // brought in, and the reset button's press acting.
  void Look();
  ScreenView CurrentScreen() const { return screen_(); }

  Console& console_;
  VirtualClock& clock_;
  std::deque<Entry> queue_;
  std::optional<uint64_t> pending_due_ms_;  // scripted waits with no event after them yet
  EndCause end_cause_ = EndCause::None;
  // The calls into the machine look at the input (the reset button): the
  // console at the first call once the clock's coarse reading moved on, a
  // press already seen at every call.
  bool looks_at_calls_ = false;
  // Calls in a row that count as spinning; 0 counts none.
  uint64_t spinning_calls_ = 0;
  uint64_t calls_without_progress_ = 0;  // waits and taken input clear it

 private:
  // The start of every Block: an interrupt ends the run, and the first
  // block since input was taken shows the screen.
  void StartBlock();
  // Throws MachineReset when a reset is among the events the program can
  // have now (it goes, with every event before it), or was pressed and the
  // machine not reset since.
  void ResetIfPressed();
  static bool IsReset(const Entry& entry);
  void Took();
  // A look at the console at every call would cost more than the call
  // itself on a program that calls the machine a million times a second,
  // and no user tells a few milliseconds from at once. A press that was
  // seen but held back (a cleanup was under way) acts at the next call.
  void LookAtCall() {
    const uint64_t now_ms = clock_.CoarseElapsedMs();
    if (now_ms != call_looked_at_ms_) {
      call_looked_at_ms_ = now_ms;
      return Look();
    }
    if (reset_pressed_ || reset_queued_) ResetIfPressed();
  }

  ScreenSource screen_;
  bool blocked_before_ = false;
  bool consumed_since_block_ = false;
  bool reset_pressed_ = false;
  // A Reset may be among the queued events: set when one comes in, cleared
  // only by a look that finds none, so that a queue of typed-ahead keys
  // costs no search at every call.
  bool reset_queued_ = false;
  int cleanups_ = 0;
  uint64_t clock_at_last_call_ms_ = 0;
  uint64_t call_looked_at_ms_ = UINT64_MAX;  // none yet: the first call looks
};

// The policy that fits the console: a terminal's, or a key script's.
std::unique_ptr<InputQueue> MakeInputQueue(Console& console, VirtualClock& clock, InputQueue::ScreenSource screen);

// How a virtual PC gets its policy; MakeInputQueue unless a launcher wants
// another one.
using InputQueueMaker =
    std::function<std::unique_ptr<InputQueue>(Console& console, VirtualClock& clock, InputQueue::ScreenSource screen)>;

}  // namespace zv::pc
