/*
 * Converts between packed DOS stamps and calendar or host time. Clock readings and host seconds
 * both end in one packing step, which clamps years outside the DOS range. The caching converter
 * remembers one local day and computes later times in it by arithmetic, going back to the zone
 * rules for times outside that day. The way back unpacks the bit fields and lets mktime apply the
 * local zone.
 */
#include "platform/pc/dos/dos_time.h"

namespace zv::pc::dos {
namespace {

constexpr int FirstYear = 1980;
// The year has seven bits in the date word, so offsets 0 to 127 reach 2107.
constexpr int LastYear = FirstYear + 127;

DosStamp Pack(int year, int month, int day, int hour, int minute, int second) {
  if (year < FirstYear) return DosStamp{};
  if (year > LastYear) {
    year = LastYear, month = 12, day = 31, hour = 23, minute = 59, second = 59;
  }
  DosStamp stamp;
  // Five bits hold the seconds, so they are halved and an odd second is rounded down: 12:34:57
  // packs like 12:34:56, as 0x645C.
  stamp.time = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  stamp.date = static_cast<uint16_t>(((year - FirstYear) << 9) | (month << 5) | day);
  return stamp;
}

}  // namespace

DosStamp StampOfClock(const DateTime& now) {
  return Pack(now.year, now.month, now.day, now.hour, now.minute, now.second);
}

DosStamp StampOfHost(std::time_t host_seconds) {
  std::tm local{};
  if (localtime_r(&host_seconds, &local) == nullptr) return DosStamp{};
  return Pack(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

DosStamp LocalStamps::Of(std::time_t host_seconds) {
  if (host_seconds >= day_start_ && host_seconds < day_end_) {
    // Seconds since local midnight: 45296 gives hour 12, minute 34 and second 56, the same fields
    // Pack would get.
    const auto into_day = static_cast<int>(host_seconds - day_start_);
    DosStamp stamp = day_;
    stamp.time = static_cast<uint16_t>(((into_day / 3600) << 11) | ((into_day / 60 % 60) << 5) | (into_day % 60 / 2));
    return stamp;
  }
  std::tm local{};
  if (localtime_r(&host_seconds, &local) == nullptr) return DosStamp{};
  const DosStamp stamp =
      Pack(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  // The day is kept only when its first and its last second show as
  // 00:00:00 and 23:59:59 of the same date with the same offset: no change
  // of offset and no leap second within it. Dates outside what DOS can
  // hold are never kept, their stamps being clamped.
  const int year = local.tm_year + 1900;
  if (year < FirstYear || year > LastYear || local.tm_sec > 59) return stamp;
  const std::time_t start = host_seconds - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  const std::time_t last = start + 86'399;
  std::tm first_tm{};
  std::tm last_tm{};
  if (localtime_r(&start, &first_tm) == nullptr || localtime_r(&last, &last_tm) == nullptr) return stamp;
  const auto same_day = [&](const std::tm& t) {
    return t.tm_year == local.tm_year && t.tm_yday == local.tm_yday && t.tm_gmtoff == local.tm_gmtoff &&
           t.tm_isdst == local.tm_isdst;
  };
  const bool whole = same_day(first_tm) && same_day(last_tm) && first_tm.tm_hour == 0 && first_tm.tm_min == 0 &&
                     first_tm.tm_sec == 0 && last_tm.tm_hour == 23 && last_tm.tm_min == 59 && last_tm.tm_sec == 59;
  if (whole) {
    day_start_ = start;
    day_end_ = start + 86'400;
    day_ = stamp;
    // Only the date is kept; each hit fills in its own time.
    day_.time = 0;
  }
  return stamp;
}

std::time_t HostOfStamp(DosStamp stamp) {
  std::tm local{};
  local.tm_year = FirstYear + (stamp.date >> 9) - 1900;
  local.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
  local.tm_mday = stamp.date & 0x1F;
  local.tm_hour = stamp.time >> 11;
  local.tm_min = (stamp.time >> 5) & 0x3F;
  local.tm_sec = (stamp.time & 0x1F) * 2;
  // A negative value makes mktime work out whether daylight saving applies, since the stamp
  // doesn't record it.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace zv::pc::dos
