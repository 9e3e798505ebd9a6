#include "platform/toolkit/timing.h"

namespace zv::toolkit {

void ReleaseTimeSlice(Platform& pc) {
  Registers r;
  r.ax = 0x1680;
  pc.Interrupt(0x2F, r);
}

void Delay(Platform& pc, uint32_t milliseconds) {
  // CX:DX holds at most about 71 minutes of microseconds; longer waits are
  // made of several calls.
  constexpr uint32_t ChunkMs = 3'600'000;
  while (milliseconds > 0) {
    const uint32_t ms = milliseconds < ChunkMs ? milliseconds : ChunkMs;
    const uint32_t us = ms * 1000;
    Registers r;
    r.set_ah(0x86);
    r.cx = static_cast<uint16_t>(us >> 16);
    r.dx = static_cast<uint16_t>(us & 0xFFFF);
    pc.Interrupt(0x15, r);
    milliseconds -= ms;
  }
}

}  // namespace zv::toolkit
