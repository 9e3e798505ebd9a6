// The program's own pseudo-random generator. Only filler bytes use it, so
// all it must be is cheap and different from run to run; the state is
// RunPart::RandomSeed, so two runs in one process never share it.
#pragma once

#include <cstdint>

#include "run/run_part.h"

namespace zv::run {

// Seeds the generator from the time of day (int 21h AH=2Ch).
void Randomize(RunPart& program);

// The next value in 0 .. range-1; 0 when range is 0.
uint16_t Random(RunPart& program, uint16_t range);

}  // namespace zv::run
