// The PC speaker, driven as the run time's sound operations drive it:
// channel 2 of the timer as a square-wave generator, gated through port 61h.
#pragma once

#include <cstdint>

#include "lowlevel/platform.h"

namespace zv::toolkit {

inline constexpr uint32_t TimerInputHz = 1'193'182;
inline constexpr uint32_t BellHz = 880;
inline constexpr uint32_t BellMs = 100;

class Speaker {
 public:
  explicit Speaker(Platform& pc) : pc_(pc) {}

  // Starts a tone; it sounds until NoSound. Frequencies below 19 Hz cannot
  // be divided down from the timer's clock and are raised to that.
  void Sound(uint32_t frequency_hz);
  void NoSound();
  // The bell that character 07h rings: a short tone, then silence.
  void Beep();

 private:
  Platform& pc_;
};

}  // namespace zv::toolkit
