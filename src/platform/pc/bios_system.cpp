#include "platform/pc/bios_system.h"

#include "platform/pc/bios_data_area.h"
#include "platform/pc/speaker.h"

namespace zv::pc {
namespace {

// DESQview 2.26 as its version call reports it (major in BH, minor in BL).
constexpr uint16_t DesqviewVersion = 0x021A;

uint8_t Bcd(unsigned value) { return static_cast<uint8_t>(((value / 10) % 10) << 4 | (value % 10)); }

}  // namespace

BiosSystem::BiosSystem(Memory& memory, const VirtualClock& clock, machine::Environment environment, Delay delay)
    : memory_(memory), clock_(clock), environment_(environment), delay_(std::move(delay)) {}

void BiosSystem::Int11(Registers& regs) { regs.ax = memory_.ReadWord(bda::At(bda::Equipment)); }

// The BIOS answers from its data area, so whoever lowers 0040:0013 to hide
// memory at the top is believed here too.
void BiosSystem::Int12(Registers& regs) { regs.ax = memory_.ReadWord(bda::At(bda::MemorySizeKb)); }

void BiosSystem::Int15(Registers& regs) {
  if (regs.ah() == 0x86) {  // wait CX:DX microseconds
    delay_((uint64_t{regs.cx} << 16) | regs.dx);
    regs.SetCarry(false);
    return;
  }
  if (regs.ax == 0x1022 && environment_ == machine::Environment::Desqview) {
    regs.bx = DesqviewVersion;
    regs.SetCarry(false);
    return;
  }
  regs.set_ah(0x86);  // function not supported
  regs.SetCarry(true);
}

uint32_t BiosSystem::TicksSinceMidnight() const {
  const DateTime now = clock_.Now();
  const uint64_t ms = ((uint64_t{now.hour} * 60 + now.minute) * 60 + now.second) * 1000 + now.hundredths * 10;
  // The timer interrupt comes PitInputHz / 65536 times a second.
  return static_cast<uint32_t>(ms * PitInputHz / (65536ull * 1000));
}

void BiosSystem::RefreshTicks() {
  const uint32_t ticks = TicksSinceMidnight();
  memory_.WriteWord(bda::At(bda::TimerTicks), static_cast<uint16_t>(ticks & 0xFFFF));
  memory_.WriteWord(bda::At(bda::TimerTicks) + 2, static_cast<uint16_t>(ticks >> 16));
}

void BiosSystem::Int1A(Registers& regs) {
  switch (regs.ah()) {
    case 0x00: {
      const uint32_t ticks = TicksSinceMidnight();
      regs.cx = static_cast<uint16_t>(ticks >> 16);
      regs.dx = static_cast<uint16_t>(ticks & 0xFFFF);
      regs.set_al(0);
      return;
    }
    case 0x02: {
      const DateTime now = clock_.Now();
      regs.set_ch(Bcd(now.hour));
      regs.set_cl(Bcd(now.minute));
      regs.set_dh(Bcd(now.second));
      regs.set_dl(0);
      regs.SetCarry(false);
      return;
    }
    case 0x04: {
      const DateTime now = clock_.Now();
      regs.set_ch(Bcd(now.year / 100));
      regs.set_cl(Bcd(now.year % 100));
      regs.set_dh(Bcd(now.month));
      regs.set_dl(Bcd(now.day));
      regs.SetCarry(false);
      return;
    }
    default:
      return;
  }
}

}  // namespace zv::pc
