#include "platform/toolkit/event_wait.h"

#include "platform/toolkit/timing.h"

namespace zv::toolkit {

namespace {

uint16_t ButtonCode(uint8_t buttons) {
  const bool left = (buttons & ButtonLeft) != 0;
  const bool right = (buttons & ButtonRight) != 0;
  if (left && right) return MouseBoth;
  if (left) return MouseLeft;
  if (right) return MouseRight;
  return 0;
}

}  // namespace

InputEvent EventWait::Wait(EventSource source) {
  const bool with_mouse = source == EventSource::KeysAndMouse && mouse_.Present();
  for (;;) {
    ReleaseTimeSlice(pc_);
    if (keyboard_.KeyPressed()) return InputEvent{keyboard_.TakeKey(), 0, 0};
    if (!with_mouse) continue;
    const MouseState before = mouse_.Last();
    const MouseState now = mouse_.Poll();
    if (now == before) continue;
    mouse_.Dispatch(now);
    // A press is a button going down, or a held button arriving on another
    // cell: a driver that reports clicks without the release in between
    // still gives one event per click.
    const bool moved = now.column != before.column || now.row != before.row;
    const bool pressed = (now.buttons & ~before.buttons) != 0 || (moved && now.buttons != 0);
    const uint16_t code = ButtonCode(now.buttons);
    if (pressed && code != 0) return InputEvent{code, now.column, now.row};
  }
}

}  // namespace zv::toolkit
