/*
 * Turns port writes into tones: a control byte sets how the divisor's bytes arrive, the data port
 * fills it, and port 61h opens or shuts the way to the speaker. Update then compares the wanted
 * frequency with the sounding one and stops or starts the console's tone.
 */
#include "platform/pc/speaker.h"

namespace zv::pc {
namespace {

constexpr uint16_t Channel2Port = 0x42;
constexpr uint16_t ControlPort = 0x43;
constexpr uint16_t SystemControlPort = 0x61;
constexpr uint8_t GateAndData = 0x03;

}  // namespace

Speaker::Speaker(const Clock& clock, Console& console) : clock_(&clock), console_(&console) {}

bool Speaker::HandlesPort(uint16_t port) const {
  return (port >= 0x40 && port <= ControlPort) || port == SystemControlPort;
}

uint8_t Speaker::In(uint16_t port) {
  if (port == SystemControlPort) {
    // Bit 4 follows the memory refresh and bit 5 the channel 2 output; both
    // toggle so that a program timing itself on them makes progress.
    port61_ ^= 0x30;
    return port61_;
  }
  return 0;
}

void Speaker::Out(uint16_t port, uint8_t value) {
  if (port == ControlPort) {
    if ((value >> 6) != 2) return;     // only channel 2 drives the speaker
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) return;           // a latch command
    access_mode_ = access;
    expect_high_ = access == 2;
    return;
  }
  if (port == Channel2Port) {
    // In mode 3 the bytes A9h and 04h build the divisor 04A9h, or 1193, which gives 1000 Hz. The
    // flag then returns to low for the next pair.
    if (!expect_high_) {
      divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
      expect_high_ = access_mode_ == 3;
      if (access_mode_ == 1) divisor_loaded_ = true;
    } else {
      divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
      expect_high_ = access_mode_ == 2;
      divisor_loaded_ = true;
    }
    // Halfway through a mode 3 pair the divisor mixes a new low byte with an old high one, so the
    // sound is left alone. Mode 2 keeps expect_high_ set, hence the second test.
    if (!expect_high_ || access_mode_ == 2) Update();
    return;
  }
  if (port == SystemControlPort) {
    port61_ = static_cast<uint8_t>((port61_ & 0x30) | (value & ~0x30));
    Update();
  }
}

void Speaker::Update() {
  uint32_t wanted = 0;
  if ((port61_ & GateAndData) == GateAndData && divisor_loaded_) {
    wanted = PitInputHz / (divisor_ == 0 ? 0x10000u : divisor_);
  }
  // Rewriting the same divisor lets the tone run on as one entry instead of cutting it in two.
  if (wanted == sounding_hz_) return;
  Stop();
  if (wanted != 0) Start(wanted);
}

void Speaker::Start(uint32_t frequency_hz) {
  if (sounding_hz_ != 0) Stop();
  sounding_hz_ = frequency_hz;
  started_ms_ = clock_->ElapsedMs();
  console_->Tone(frequency_hz);
}

void Speaker::Stop() {
  if (sounding_hz_ == 0) return;
  // A tone is listed only once it ends, so one still sounding is not yet in Tones().
  tones_.push_back({sounding_hz_, static_cast<uint32_t>(clock_->ElapsedMs() - started_ms_)});
  sounding_hz_ = 0;
  console_->Tone(0);
}

}  // namespace zv::pc
