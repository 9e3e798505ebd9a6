// A key script stands for a user who reacts to the screen: each scripted
// event is made only once the program waits for input after taking the
// previous one, so polls while the program works see nothing and every
// wait gets a picture of its own. An event after `wait:MS` is the
// exception: it comes MS ms of virtual time after the event before it was
// taken, whether the program waits or polls; and a program that polls
// while it lets virtual time pass (delays) sees the next event after a
// second of it, as a user would type ahead when the screen stays busy.
// Once the script is used up, a program that polls on while a minute of
// virtual time passes is taken to wait for a key that will not come, as a
// read would be. A program that keeps calling the machine without ever
// waiting, taking input or letting virtual time pass (it spins on a vector
// that leads nowhere) would hold a headless run for ever: it ends as a
// used-up script does.
#pragma once

#include "platform/pc/input_queue.h"

namespace zv::pc {

class ScriptedInput : public InputQueue {
 public:
  ScriptedInput(Console& console, VirtualClock& clock, ScreenSource screen);

 protected:
  // The script is used up and the program waits for input: more events may
  // be put in the queue, to be made one a wait. False ends the run.
  virtual bool MoreInput() { return false; }
  // Puts an event behind the others, made at the program's next wait.
  void Append(const InputEvent& event);

 private:
  bool Available(const Entry& entry) const override;
  // A script is read only as far as needed, so that a wait starts when the
  // event before it has been taken.
  void Refill() override;
  // Headless, with the script used up, polling on for long enough ends the
  // run.
  void NothingForPoll() override;
  void Consumed() override;
  void Wait() override;
  void Spinning() override;

  [[noreturn]] void End(EndCause cause);

  bool drained_ = false;       // the console's script is used up
  bool looked_again_ = false;  // a made event was left for one more look
  std::optional<uint64_t> polled_empty_since_ms_;  // polls with the script used up, since when
};

}  // namespace zv::pc
