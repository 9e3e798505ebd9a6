// Waiting without burning the host: the time-slice release that every input
// wait makes, and delays through the BIOS wait service.
#pragma once

#include <cstdint>

#include "lowlevel/platform.h"

namespace zv::toolkit {

// int 2Fh AX=1680h. A multitasker (and the virtual PC) takes this as "the
// program is idle, waiting for input": every wait loop calls it before each
// round of polling, the first round included.
void ReleaseTimeSlice(Platform& pc);

// int 15h AH=86h with CX:DX microseconds.
void Delay(Platform& pc, uint32_t milliseconds);

}  // namespace zv::toolkit
