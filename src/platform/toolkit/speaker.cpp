#include "platform/toolkit/speaker.h"

#include "platform/toolkit/timing.h"

namespace zv::toolkit {

namespace {
constexpr uint16_t TimerControlPort = 0x43;
constexpr uint16_t TimerChannel2Port = 0x42;
constexpr uint16_t SpeakerGatePort = 0x61;
// Channel 2, low byte then high byte, mode 3 (square wave), binary.
constexpr uint8_t Channel2SquareWave = 0xB6;
// Bit 0 gates the timer to the speaker, bit 1 lets its output through.
constexpr uint8_t SpeakerOnBits = 0x03;
}  // namespace

void Speaker::Sound(uint32_t frequency_hz) {
  if (frequency_hz < 19) frequency_hz = 19;
  const uint32_t divisor = TimerInputHz / frequency_hz;
  pc_.OutByte(TimerControlPort, Channel2SquareWave);
  pc_.OutByte(TimerChannel2Port, static_cast<uint8_t>(divisor & 0xFF));
  pc_.OutByte(TimerChannel2Port, static_cast<uint8_t>((divisor >> 8) & 0xFF));
  pc_.OutByte(SpeakerGatePort, static_cast<uint8_t>(pc_.InByte(SpeakerGatePort) | SpeakerOnBits));
}

void Speaker::NoSound() {
  pc_.OutByte(SpeakerGatePort, static_cast<uint8_t>(pc_.InByte(SpeakerGatePort) & ~SpeakerOnBits));
}

void Speaker::Beep() {
  Sound(BellHz);
  Delay(pc_, BellMs);
  NoSound();
}

}  // namespace zv::toolkit
