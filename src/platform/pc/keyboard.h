// The BIOS keyboard service, int 16h, fed from the input queue.
#pragma once

#include "lowlevel/platform.h"
#include "platform/pc/input_queue.h"
#include "platform/pc/memory.h"

namespace zv::pc {

class Keyboard {
 public:
  Keyboard(InputQueue& input, Memory& memory);
  void Int16(Registers& regs);

 private:
  InputQueue& input_;
  Memory& memory_;
};

}  // namespace zv::pc
