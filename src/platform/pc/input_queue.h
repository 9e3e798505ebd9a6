// The keyboard's and the mouse's events in the order the console gives
// them, and what it means for the program to wait for them.
//
// A terminal's events are there as soon as the user makes them. A key
// script stands for a user who reacts to the screen: each scripted event is
// made only once the program waits for input after taking the previous
// one, so polls while the program works see nothing and every wait gets a
// picture of its own. An event after `wait:MS` is the exception: it comes
// MS ms of virtual time after the event before it was taken, whether the
// program waits or polls; and a program that polls while it lets virtual
// time pass (delays) sees the next event after a second of it, as a user
// would type ahead when the screen stays busy. Once the script is used up,
// a program that polls on while a minute of virtual time passes is taken
// to wait for a key that will not come, as a read would be.
//
// The program waits ("blocks") when it reads a key with none there, or when
// it gives up its time slice while it idles. The first block after input
// was taken shows the screen with ShowReason::Blocking; that is when screen
// dumps are written.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/pc/console.h"
#include "platform/pc/virtual_clock.h"

namespace zv::pc {

class InputQueue {
 public:
  using ScreenSource = std::function<ScreenView()>;

  InputQueue(Console& console, VirtualClock& clock, ScreenSource screen);

  // The first key the program can have now, left in place.
  std::optional<uint16_t> PeekKey();
  // Takes it. Mouse events that came before it are lost, as clicks are for a
  // program that does not watch the mouse.
  std::optional<uint16_t> TakeKey();
  // The first mouse event the program can have now; keys before it stay.
  std::optional<InputEvent> TakeMouse();

  // The program waits for input. Returns when something may have become
  // available; throws MachineHalt when a script is used up or the user
  // interrupts the run.
  void Block();

  size_t Queued() const { return queue_.size(); }

 private:
  struct Entry {
    InputEvent event;
    uint64_t due_ms = 0;
    bool timed = false;     // came after a wait: due_ms alone decides
    bool released = false;  // a scripted event the program has waited for
  };

  bool Available(const Entry& entry) const;
  // One more event from the console behind the last one; false when none.
  bool Pull(int block_ms);
  void Refill();
  void Consumed();
  // A poll found nothing: headless, with the script used up, polling on
  // for long enough ends the run.
  void NothingForPoll();

  Console& console_;
  VirtualClock& clock_;
  ScreenSource screen_;
  std::deque<Entry> queue_;
  std::optional<uint64_t> pending_due_ms_;  // scripted waits with no event after them yet
  bool blocked_before_ = false;
  bool consumed_since_block_ = false;
  bool looked_again_ = false;  // a made event was left for one more look
  std::optional<uint64_t> polled_empty_since_ms_;  // polls with the script used up, since when
};

}  // namespace zv::pc
