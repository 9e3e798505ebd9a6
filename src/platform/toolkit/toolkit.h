// One run's text-mode toolkit: the screen, the cursor, the console text
// window, the keyboard, the mouse, the speaker, the framed windows and the
// pick list, all on the one Platform the program reaches the machine
// through. It holds all the toolkit's state (frame characters, shadow
// switch, window stack, pick-list keys); menus are objects of their own on
// top of it.
#pragma once

#include <cstdint>

#include "lowlevel/platform.h"
#include "platform/toolkit/cursor.h"
#include "platform/toolkit/event_wait.h"
#include "platform/toolkit/framed_window.h"
#include "platform/toolkit/keyboard.h"
#include "platform/toolkit/mouse.h"
#include "platform/toolkit/pick_list.h"
#include "platform/toolkit/screen.h"
#include "platform/toolkit/speaker.h"
#include "platform/toolkit/text_window.h"
#include "platform/toolkit/timing.h"

namespace zv::toolkit {

class Toolkit {
 public:
  // Touches nothing on the machine; Initialize does.
  explicit Toolkit(Platform& pc)
      : pc_(pc),
        screen_(pc),
        cursor_(pc),
        speaker_(pc),
        text_(pc, screen_, cursor_, speaker_),
        keyboard_(pc),
        mouse_(pc, screen_),
        events_(pc, keyboard_, mouse_),
        windows_(screen_, cursor_, text_, mouse_),
        pick_list_(windows_, screen_, events_, mouse_) {}
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  // Finds out whether a mouse is there (resetting its driver). Returns
  // Present().
  bool Initialize() { return mouse_.Detect(); }

  Platform& pc() { return pc_; }
  Screen& screen() { return screen_; }
  Cursor& cursor() { return cursor_; }
  Speaker& speaker() { return speaker_; }
  TextWindow& crt() { return text_; }
  Keyboard& keyboard() { return keyboard_; }
  Mouse& mouse() { return mouse_; }
  EventWait& events() { return events_; }
  WindowStack& windows() { return windows_; }
  PickList& pick_list() { return pick_list_; }

  // The operations most callers want, by their usual names.
  void FastWrite(std::string_view text, int row, int column, uint8_t attribute) {
    screen_.FastWrite(text, row, column, attribute);
  }
  uint16_t ReadKey() { return keyboard_.ReadKey(); }
  bool KeyPressed() { return keyboard_.KeyPressed(); }
  InputEvent WaitEvent(EventSource source = EventSource::KeysAndMouse) { return events_.Wait(source); }
  void Delay(uint32_t milliseconds) { toolkit::Delay(pc_, milliseconds); }

 private:
  Platform& pc_;
  Screen screen_;
  Cursor cursor_;
  Speaker speaker_;
  TextWindow text_;
  Keyboard keyboard_;
  Mouse mouse_;
  EventWait events_;
  WindowStack windows_;
  PickList pick_list_;
};

}  // namespace zv::toolkit
