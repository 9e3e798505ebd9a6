// Dates and times as DOS packs them in directory entries: time = hour << 11
// | minute << 5 | seconds / 2, date = (year - 1980) << 9 | month << 5 | day.
// Host file times are read and written in the host's local time, as DOS
// keeps local time on disk.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/pc/clock.h"

namespace zv::pc::dos {

struct DosStamp {
  uint16_t time = 0;
  uint16_t date = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

  friend bool operator==(DosStamp, DosStamp) = default;
};

DosStamp StampOfClock(const DateTime& now);
// Times before 1980 show as 1980-01-01 00:00, after 2107 as its last second.
DosStamp StampOfHost(std::time_t host_seconds);
std::time_t HostOfStamp(DosStamp stamp);

// StampOfHost for many host times in a row, as a file check sees them: most
// fall in a local day already converted once, and within a day whose start
// and end keep the same UTC offset the stamp follows from the seconds since
// its start, with no call for the zone's rules. A day in which the offset
// changes is converted a time at a time.
class LocalStamps {
 public:
  DosStamp Of(std::time_t host_seconds);

 private:
  std::time_t day_start_ = 0;
  std::time_t day_end_ = 0;  // past the last second; empty while equal
  DosStamp day_;             // the stamp of the day's first second
};

}  // namespace zv::pc::dos
