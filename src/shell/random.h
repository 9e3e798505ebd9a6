// The program's own pseudo-random generator. Only filler bytes use it, so
// all it must be is cheap and different from run to run; the state is
// Program::RandomSeed, so two runs in one process never share it.
#pragma once

#include <cstdint>

#include "shell/program.h"

namespace zv::shell {

// Seeds the generator from the time of day (int 21h AH=2Ch).
void Randomize(Program& program);

// The next value in 0 .. range-1; 0 when range is 0.
uint16_t Random(Program& program, uint16_t range);

}  // namespace zv::shell
