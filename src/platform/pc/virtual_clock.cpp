/*
 * Keeps the time of day as a fixed start in milliseconds plus an elapsed count, and turns the sum
 * into calendar fields on request. The constructor sets the start from the settings or from the
 * host's local time. Both paths count the calendar fields as they stand, with no time zone
 * applied, so DateTimeAt gives back the same fields.
 */
#include "platform/pc/virtual_clock.h"

#include <ctime>
#include <stdexcept>
#include <string>

namespace zv::pc {
namespace {

constexpr int64_t MsPerDay = 86'400'000;

// Takes exactly count digits, so a sign or a blank fails, and so does running past the end. After
// a failure, value holds only the digits read so far.
bool Digits(std::string_view text, size_t at, size_t count, int& value) {
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

int64_t HostLocalMs() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::chrono::year_month_day date{std::chrono::year{local.tm_year + 1900},
                                         std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                         std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  const int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
  return days * MsPerDay + ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * int64_t{1000};
}

}  // namespace

bool ParseStartTime(std::string_view text, int64_t& ms_since_epoch) {
  int year, month, day, hour, minute, second;
  // The length is tested first, which keeps the fixed positions after it inside the text.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
      text[13] != ':' || text[16] != ':') {
    return false;
  }
  if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
      !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second)) {
    return false;
  }
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // Digits yields no negative numbers, so upper bounds are enough here. The calendar check refuses
  // dates such as 2023-02-29.
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return false;
  const int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
  ms_since_epoch = days * MsPerDay + ((hour * 60 + minute) * 60 + second) * int64_t{1000};
  return true;
}

DateTime DateTimeAt(int64_t ms_since_epoch) {
  int64_t days = ms_since_epoch / MsPerDay;
  int64_t in_day = ms_since_epoch % MsPerDay;
  // Division rounds toward zero, so times before 1970 need a borrowed day: -1 ms becomes day -1
  // with 86,399,999 ms, which is 1969-12-31 23:59:59.99.
  if (in_day < 0) {
    in_day += MsPerDay;
    --days;
  }
  const std::chrono::sys_days day_point{std::chrono::days{days}};
  const std::chrono::year_month_day date{day_point};
  DateTime at;
  at.year = static_cast<uint16_t>(static_cast<int>(date.year()));
  at.month = static_cast<uint8_t>(static_cast<unsigned>(date.month()));
  at.day = static_cast<uint8_t>(static_cast<unsigned>(date.day()));
  at.weekday = static_cast<uint8_t>(std::chrono::weekday{day_point}.c_encoding());
  at.hour = static_cast<uint8_t>(in_day / 3'600'000);
  at.minute = static_cast<uint8_t>(in_day / 60'000 % 60);
  at.second = static_cast<uint8_t>(in_day / 1000 % 60);
  at.hundredths = static_cast<uint8_t>(in_day / 10 % 100);
  return at;
}

VirtualClock::VirtualClock(const machine::ClockSettings& settings, bool runs_with_host)
    : runs_with_host_(runs_with_host),
      host_start_(std::chrono::steady_clock::now()),
      coarse_host_start_ms_(CoarseHostMs()) {
  if (settings.start.empty()) {
    start_ms_ = HostLocalMs();
  } else if (!ParseStartTime(settings.start, start_ms_)) {
    throw std::invalid_argument("[clock] start: \"" + settings.start + "\" is not YYYY-MM-DDTHH:MM:SS");
  }
}

DateTime VirtualClock::Now() const { return DateTimeAt(start_ms_ + static_cast<int64_t>(ElapsedMs())); }

void VirtualClock::Advance(uint64_t us) { advanced_us_ += us; }

// Moves forward only: at 1,500 us, a target of 2 ms adds 500 us and a target of 1 ms adds nothing.
// The clock is read once, because a later second reading could pass the target and wrap the
// unsigned difference.
void VirtualClock::AdvanceToMs(uint64_t elapsed_ms) {
  const uint64_t now_us = ElapsedUs();
  if (elapsed_ms * 1000 > now_us) advanced_us_ += elapsed_ms * 1000 - now_us;
}

}  // namespace zv::pc
