#include "run/random.h"

#include "lowlevel/dos_runtime.h"

namespace zv::run {
namespace {

// A plain 32-bit linear congruential step (full period modulo 2^32).
constexpr uint32_t Multiplier = 1664525u;
constexpr uint32_t Increment = 1013904223u;

}  // namespace

void Randomize(RunPart& program) {
  const lowlevel::DosTime now = lowlevel::GetTime(program.platform);
  program.RandomSeed = ((uint32_t{now.hour} * 60 + now.minute) * 60 + now.second) * 100 + now.hundredths;
}

uint16_t Random(RunPart& program, uint16_t range) {
  program.RandomSeed = program.RandomSeed * Multiplier + Increment;
  // The high bits of an LCG are the well-mixed ones; scale them to the
  // range instead of taking a remainder of the low ones.
  return static_cast<uint16_t>((uint32_t{program.RandomSeed >> 16} * range) >> 16);
}

}  // namespace zv::run
