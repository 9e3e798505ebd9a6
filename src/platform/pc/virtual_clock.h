// The machine's time of day. It starts at [clock] start or at the host's
// local time. In a terminal it runs with the host; headless it stands still
// except where the machine lets time pass (delays, scripted waits, the
// program waiting for input), so a headless run is the same every time.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "platform/machine/machine_config.h"
#include "platform/pc/clock.h"

namespace zv::pc {

class VirtualClock final : public Clock {
 public:
  // Throws std::invalid_argument when `settings.start` is neither empty nor
  // "YYYY-MM-DDTHH:MM:SS".
  VirtualClock(const machine::ClockSettings& settings, bool runs_with_host);

  DateTime Now() const override;
  // Read at every call into the machine, hence here.
  uint64_t ElapsedMs() const override { return ElapsedUs() / 1000; }
  uint64_t ElapsedUs() const {
    uint64_t us = advanced_us_;
    if (runs_with_host_) {
      us += static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - host_start_).count());
    }
    return us;
  }

  // The same in ms to a tick of the host's kernel (a few ms), for what is
  // looked at at every call into the machine and needs no better: a few
  // nanoseconds a read where ElapsedUs costs some thirty.
  uint64_t CoarseElapsedMs() const {
    uint64_t ms = advanced_us_ / 1000;
    if (runs_with_host_) ms += CoarseHostMs() - coarse_host_start_ms_;
    return ms;
  }

  // Lets virtual time pass. In a terminal the host's clock does this, and
  // these only add to it.
  void Advance(uint64_t us);
  void AdvanceToMs(uint64_t elapsed_ms);

  bool RunsWithHost() const { return runs_with_host_; }

 private:
  bool runs_with_host_;
  int64_t start_ms_ = 0;  // local time at power-on, in ms since 1970-01-01 00:00
  uint64_t advanced_us_ = 0;
  std::chrono::steady_clock::time_point host_start_;
  uint64_t coarse_host_start_ms_;

  static uint64_t CoarseHostMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
  }
};

// "YYYY-MM-DDTHH:MM:SS" (a blank instead of the T is accepted) as ms since
// 1970-01-01 00:00 of the same calendar; false when it is not such a time.
bool ParseStartTime(std::string_view text, int64_t& ms_since_epoch);

DateTime DateTimeAt(int64_t ms_since_epoch);

}  // namespace zv::pc
