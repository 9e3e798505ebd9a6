// Waiting for the next key or mouse button, whichever comes first.
#pragma once

#include <cstdint>

#include "lowlevel/platform.h"
#include "platform/toolkit/key_codes.h"
#include "platform/toolkit/keyboard.h"
#include "platform/toolkit/mouse.h"

namespace zv::toolkit {

struct InputEvent {
  uint16_t code = 0;  // BIOS key code, or MouseLeft / MouseRight / MouseBoth
  int column = 0;     // mouse events: the pointer's 1-based screen cell
  int row = 0;
  bool IsMouse() const { return IsMouseCode(code); }
};

enum class EventSource { Keys, KeysAndMouse };

class EventWait {
 public:
  EventWait(Platform& pc, Keyboard& keyboard, Mouse& mouse) : pc_(pc), keyboard_(keyboard), mouse_(mouse) {}

  // Each round releases the time slice first, then looks at the keyboard,
  // then (when asked and a mouse is there) at the mouse. Movements go to the
  // mouse event handler; a button going down ends the wait.
  InputEvent Wait(EventSource source);

 private:
  Platform& pc_;
  Keyboard& keyboard_;
  Mouse& mouse_;
};

}  // namespace zv::toolkit
