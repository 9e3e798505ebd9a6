#include "run/scrambler.h"

namespace zv::run {

// Mask, rotate right by one, complement; the inverse undoes the three steps
// in reverse order.
void Scramble(std::span<uint8_t> block) {
  for (uint8_t& b : block) {
    const auto masked = static_cast<uint8_t>(b ^ ScrambleMask);
    const auto rotated = static_cast<uint8_t>((masked >> 1) | (masked << 7));
    b = static_cast<uint8_t>(~rotated);
  }
}

void Unscramble(std::span<uint8_t> block) {
  for (uint8_t& b : block) {
    const auto plain = static_cast<uint8_t>(~b);
    const auto rotated = static_cast<uint8_t>((plain << 1) | (plain >> 7));
    b = static_cast<uint8_t>(rotated ^ ScrambleMask);
  }
}

}  // namespace zv::run
