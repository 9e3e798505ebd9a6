// The mouse driver's int 33h, in the text-mode coordinates every DOS
// driver uses: 8 virtual pixels a character cell, so column c and row r
// (1-based) are x = (c - 1) * 8, y = (r - 1) * 8. The driver does not draw a
// pointer into video memory; front ends may show one from State().
#pragma once

#include <cstdint>

#include "lowlevel/platform.h"
#include "platform/pc/input_queue.h"

namespace zv::pc {

struct MouseState {
  uint16_t x = 320;
  uint16_t y = 96;
  uint8_t buttons = 0;  // bit 0 left, bit 1 right, as last reported
  int visible = -1;     // the driver's show counter: shown at 0
  FarAddress handler{};  // function 0Ch: installed but not called
  uint16_t handler_mask = 0;
};

class Mouse {
 public:
  explicit Mouse(InputQueue& input);
  void Int33(Registers& regs);
  const MouseState& State() const { return state_; }

 private:
  void Reset();

  InputQueue* input_;  // a pointer: a boot starts from a mouse made afresh, assigned over the last one
  MouseState state_;
  // A click is one press reported by one call of function 03h; the next
  // call reports the buttons released.
  bool release_due_ = false;
};

}  // namespace zv::pc
