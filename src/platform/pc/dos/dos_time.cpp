#include "platform/pc/dos/dos_time.h"

namespace zv::pc::dos {
namespace {

constexpr int FirstYear = 1980;
constexpr int LastYear = FirstYear + 127;

DosStamp Pack(int year, int month, int day, int hour, int minute, int second) {
  if (year < FirstYear) return DosStamp{};
  if (year > LastYear) {
    year = LastYear, month = 12, day = 31, hour = 23, minute = 59, second = 59;
  }
  DosStamp stamp;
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

std::time_t HostOfStamp(DosStamp stamp) {
  std::tm local{};
  local.tm_year = FirstYear + (stamp.date >> 9) - 1900;
  local.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
  local.tm_mday = stamp.date & 0x1F;
  local.tm_hour = stamp.time >> 11;
  local.tm_min = (stamp.time >> 5) & 0x3F;
  local.tm_sec = (stamp.time & 0x1F) * 2;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace zv::pc::dos
