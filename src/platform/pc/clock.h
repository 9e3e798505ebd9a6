// The virtual PC's time of day. It starts at the host's time or at
// machine.toml's [clock] start, and runs with the host in a terminal; headless
// it moves only when the program waits (delays, `wait:` steps), so runs are
// reproducible.
#pragma once

#include <cstdint>

namespace zv::pc {

struct DateTime {
  uint16_t year = 1980;
  uint8_t month = 1;   // 1-12
  uint8_t day = 1;     // 1-31
  uint8_t weekday = 2; // 0 = Sunday
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() const = 0;
  // Milliseconds of virtual time since the machine started.
  virtual uint64_t ElapsedMs() const = 0;
};

}  // namespace zv::pc
