// The PC speaker: channel 2 of the 8253/8254 timer (ports 42h and 43h)
// makes the square wave, port 61h bits 0 (gate) and 1 (speaker data) let
// it through. Every tone is recorded with its length in virtual time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/console.h"

namespace zv::pc {

inline constexpr uint32_t PitInputHz = 1193182;

struct Tone {
  uint32_t frequency_hz = 0;
  uint32_t duration_ms = 0;
  friend bool operator==(const Tone&, const Tone&) = default;
};

class Speaker {
 public:
  Speaker(const Clock& clock, Console& console);

  bool HandlesPort(uint16_t port) const;
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  // A tone that is not made through the ports (the video BIOS's bell).
  void Start(uint32_t frequency_hz);
  void Stop();

  const std::vector<Tone>& Tones() const { return tones_; }

 private:
  void Update();

  // Pointers, not references: a boot starts from a speaker made afresh,
  // assigned over the last one.
  const Clock* clock_;
  Console* console_;
  uint16_t divisor_ = 0;       // 0 stands for 65536
  bool divisor_loaded_ = false;
  uint8_t access_mode_ = 3;    // 1 low byte, 2 high byte, 3 low then high
  bool expect_high_ = false;
  uint8_t port61_ = 0;
  uint32_t sounding_hz_ = 0;   // 0: silent
  uint64_t started_ms_ = 0;
  std::vector<Tone> tones_;
};

}  // namespace zv::pc
