/*
 * Plays the alarm on a headless machine and compares the tones the virtual PC recorded, as pairs
 * of frequency and milliseconds, then checks that the speaker's port bits are clear.
 */
#include "ui/alarm_sound.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_machine.h"

namespace zv::testing {
namespace {

TEST(AlarmSoundTest, ShouldPlaySixFallingTonesOfATenthOfASecondAndLeaveTheSpeakerOff) {
  TestMachine machine;
  TestRun run(machine);
  ui::AlarmSound(run.program());
  const std::vector<pc::Tone> expected = {{800, 100}, {600, 100}, {400, 100}, {200, 100}, {100, 100}, {50, 100}};
  EXPECT_EQ(run.pc().Tones(), expected);
  EXPECT_EQ(run.program().platform.InByte(0x61) & 0x03, 0) << "gate and data bits of port 61h";
}

}  // namespace
}  // namespace zv::testing
