// The virtual clock's calendar: the start time from machine.toml and the
// way headless time runs on over midnight, a year's end and a leap day.
#include <gtest/gtest.h>

#include "platform/pc/virtual_clock.h"

namespace zv::pc {
namespace {

// Weekdays count from Sunday as 0, so 7 December 1999, a Tuesday, is 2. The two February cases
// tell the century rules apart: 2000 divides by 400 and has a 29th, while 2100 does not and goes
// straight to 1 March.
TEST(VirtualClockTest, ShouldRunOnFromTheStartTimeWithTheRightWeekday) {
  struct Case {
    const char* start;
    uint64_t advance_ms;
    DateTime expected;
  } cases[] = {
      {"1999-12-07T23:59:58", 0, {1999, 12, 7, 2, 23, 59, 58, 0}},
      {"1999-12-31T23:59:58", 3'250, {2000, 1, 1, 6, 0, 0, 1, 25}},
      {"2000-02-28T12:00:00", 86'400'000, {2000, 2, 29, 2, 12, 0, 0, 0}},
      {"2100-02-28T00:00:00", 86'400'000, {2100, 3, 1, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    VirtualClock clock({c.start}, false);
    // Advance takes microseconds. In the second case 3'250'000 of them carry 23:59:58 over
    // midnight to 00:00:01 with 25 hundredths.
    clock.Advance(c.advance_ms * 1000);
    const DateTime now = clock.Now();
    EXPECT_EQ(now.year, c.expected.year) << c.start;
    EXPECT_EQ(now.month, c.expected.month) << c.start;
    EXPECT_EQ(now.day, c.expected.day) << c.start;
    EXPECT_EQ(now.weekday, c.expected.weekday) << c.start;
    EXPECT_EQ(now.hour, c.expected.hour) << c.start;
    EXPECT_EQ(now.minute, c.expected.minute) << c.start;
    EXPECT_EQ(now.second, c.expected.second) << c.start;
    EXPECT_EQ(now.hundredths, c.expected.hundredths) << c.start;
    EXPECT_EQ(clock.ElapsedMs(), c.advance_ms);
  }
}

TEST(VirtualClockTest, ShouldStandStillHeadlessUntilTimeIsLetPass) {
  VirtualClock clock({"1999-12-07T10:00:00"}, false);
  const DateTime before = clock.Now();
  EXPECT_EQ(clock.Now().second, before.second);
  // The argument is a point in elapsed time, not a step: two steps would have added up to 2500.
  clock.AdvanceToMs(1500);
  clock.AdvanceToMs(1000);  // never backwards
  EXPECT_EQ(clock.ElapsedMs(), 1500u);
}

TEST(VirtualClockTest, ShouldRefuseAStartTimeThatIsNotOne) {
  // In turn: no time part, month 13, 30 February, hour 24, and no date at all.
  for (const char* start : {"1999-12-07", "1999-13-01T00:00:00", "1999-02-30T00:00:00", "1999-12-07T24:00:00",
                            "yesterday"}) {
    EXPECT_THROW(VirtualClock({start}, false), std::invalid_argument) << start;
  }
}

}  // namespace
}  // namespace zv::pc
