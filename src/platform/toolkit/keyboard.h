// The keyboard through the BIOS (int 16h).
#pragma once

#include <cstdint>

#include "lowlevel/platform.h"

namespace zv::toolkit {

class Keyboard {
 public:
  explicit Keyboard(Platform& pc) : pc_(pc) {}

  // Waits for a key and returns its BIOS code (scan << 8 | character).
  // Before each look at the keyboard, the first included, the time slice
  // is released, so that whoever runs the machine sees every wait.
  uint16_t ReadKey();
  // A key is waiting. Does not wait and does not release the time slice:
  // loops that work while they watch for a key call it between steps.
  bool KeyPressed();
  // int 16h AH=00h for a key that KeyPressed has seen.
  uint16_t TakeKey();

 private:
  Platform& pc_;
};

}  // namespace zv::toolkit
