#include "platform/toolkit/keyboard.h"

#include "platform/toolkit/key_codes.h"
#include "platform/toolkit/timing.h"

namespace zv::toolkit {

bool Keyboard::KeyPressed() {
  Registers r;
  r.set_ah(0x01);
  // Preset to "nothing there", so that a service that only reports keys
  // can never make us read a key that is not there.
  r.flags = FlagZero;
  pc_.Interrupt(0x16, r);
  return (r.flags & FlagZero) == 0;
}

uint16_t Keyboard::ReadKey() {
  do {
    ReleaseTimeSlice(pc_);
  } while (!KeyPressed());
  return TakeKey();
}

uint16_t Keyboard::TakeKey() {
  Registers r;
  r.set_ah(0x00);
  pc_.Interrupt(0x16, r);
  return NormalizeKey(r.ax);
}

}  // namespace zv::toolkit
