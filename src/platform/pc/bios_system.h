// The BIOS services that are neither disk, video nor keyboard: int 11h
// (equipment), int 12h (memory size), int 15h (wait, DESQview's version
// call) and int 1Ah (time of day).
#pragma once

#include <cstdint>
#include <functional>

#include "lowlevel/platform.h"
#include "platform/machine/machine_config.h"
#include "platform/pc/memory.h"
#include "platform/pc/virtual_clock.h"

namespace zv::pc {

class BiosSystem {
 public:
  using Delay = std::function<void(uint64_t microseconds)>;

  BiosSystem(Memory& memory, const VirtualClock& clock, machine::Environment environment, Delay delay);

  void Int11(Registers& regs);
  void Int12(Registers& regs);
  void Int15(Registers& regs);
  void Int1A(Registers& regs);

  // The timer tick count since midnight, as 0040:006C holds it.
  uint32_t TicksSinceMidnight() const;
  void RefreshTicks();

 private:
  Memory& memory_;
  const VirtualClock& clock_;
  machine::Environment environment_;
  Delay delay_;
};

}  // namespace zv::pc
