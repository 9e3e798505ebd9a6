// Tones made through the timer and port 61h, timed by the program's own
// delays on the virtual clock.
#include <gtest/gtest.h>

#include "pc_test_support.h"

namespace zv::pc {
namespace {

using namespace testing;

class SpeakerTest : public ::testing::Test {
 protected:
  void Sound(uint16_t divisor) {
    pc.OutByte(0x43, 0xB6);  // channel 2, low then high byte, square wave
    pc.OutByte(0x42, static_cast<uint8_t>(divisor & 0xFF));
    pc.OutByte(0x42, static_cast<uint8_t>(divisor >> 8));
    pc.OutByte(0x61, pc.InByte(0x61) | 0x03);
  }
  void NoSound() { pc.OutByte(0x61, pc.InByte(0x61) & 0xFC); }
  void DelayMs(uint32_t ms) {
    Registers regs;
    regs.ax = 0x8600;
    const uint32_t us = ms * 1000;
    regs.cx = static_cast<uint16_t>(us >> 16);
    regs.dx = static_cast<uint16_t>(us & 0xFFFF);
    pc.Interrupt(0x15, regs);
    EXPECT_FALSE(regs.Carry());
  }

  TempFolder folder;
  machine::MachineConfig config = SmallMachine(folder);
  FakeConsole console;
  VirtualPc pc{config, console, ""};
};

TEST_F(SpeakerTest, ShouldRecordFallingTonesWithTheirLengths) {
  const uint16_t divisors[] = {1193, 1591, 2386};  // 1000, 749 and 500 Hz
  for (uint16_t divisor : divisors) {
    Sound(divisor);
    DelayMs(150);
  }
  NoSound();
  DelayMs(40);
  EXPECT_EQ(pc.Tones(), (std::vector<Tone>{{1000, 150}, {749, 150}, {500, 150}}));
  EXPECT_EQ(console.tones, (std::vector<uint32_t>{1000, 0, 749, 0, 500, 0}));
  EXPECT_EQ(pc.clock().ElapsedMs(), 490u);
}

TEST_F(SpeakerTest, ShouldStaySilentUntilBothGateAndDataAreOn) {
  pc.OutByte(0x43, 0xB6);
  pc.OutByte(0x42, 0xA9);
  pc.OutByte(0x42, 0x04);
  pc.OutByte(0x61, 0x01);  // gate only
  DelayMs(10);
  EXPECT_TRUE(console.tones.empty());
  pc.OutByte(0x61, 0x03);
  DelayMs(10);
  pc.ShowFinal();  // the run ends while the tone sounds
  EXPECT_EQ(pc.Tones(), (std::vector<Tone>{{1193182 / 0x04A9, 10}}));
}

}  // namespace
}  // namespace zv::pc
