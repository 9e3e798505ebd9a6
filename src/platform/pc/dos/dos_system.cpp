// Version, date and time, the DTA, the PSP, interrupt vectors and the
// character output functions.
#include <string>

#include "platform/pc/dos/kernel_state.h"

namespace zv::pc::dos {
namespace {

using machine::Environment;

// An OS/2 2.30 DOS box answers the version call with 20.30.
constexpr uint8_t Os2Major = 20;
constexpr uint8_t Os2Minor = 30;

// DESQview's installation check: AX=2B01h with CX:DX spelling "DESQ".
constexpr uint16_t DesqviewCx = 0x4445;
constexpr uint16_t DesqviewDx = 0x5351;
constexpr uint16_t DesqviewVersion = 0x0200;  // 2.00

constexpr uint8_t InvalidDate = 0xFF;
constexpr size_t StringLimit = 0x10000;

}  // namespace

void GetVersion(KernelState& k, Registers& regs) {
  bool os2 = k.settings.environment == Environment::Os2;
  regs.set_al(os2 ? Os2Major : k.settings.version_major);
  regs.set_ah(os2 ? Os2Minor : k.settings.version_minor);
  regs.bx = 0;
  regs.cx = 0;
  Succeed(regs);
}

void GetDate(KernelState& k, Registers& regs) {
  DateTime now = k.clock.Now();
  regs.cx = now.year;
  regs.set_dh(now.month);
  regs.set_dl(now.day);
  regs.set_al(now.weekday);
}

// The host's date is never changed. Plain DOS refuses DESQview's check as an
// invalid date; under DESQview it answers with the version.
void SetDate(KernelState& k, Registers& regs) {
  bool probe = regs.al() == 0x01 && regs.cx == DesqviewCx && regs.dx == DesqviewDx;
  if (probe && k.settings.environment == Environment::DesqviewCheck) {
    regs.ax = DesqviewVersion;
    regs.bx = DesqviewVersion;
    return;
  }
  regs.set_al(InvalidDate);
}

void GetTime(KernelState& k, Registers& regs) {
  DateTime now = k.clock.Now();
  regs.set_ch(now.hour);
  regs.set_cl(now.minute);
  regs.set_dh(now.second);
  regs.set_dl(now.hundredths);
}

void SetTime(KernelState&, Registers& regs) { regs.set_al(InvalidDate); }

void SetDta(KernelState& k, Registers& regs) { k.dta = {regs.ds, regs.dx}; }

void GetDta(KernelState& k, Registers& regs) {
  regs.es = k.dta.segment;
  regs.bx = k.dta.offset;
}

void GetPsp(KernelState& k, Registers& regs) { regs.bx = k.settings.psp_segment; }

void SetVector(KernelState& k, Registers& regs) {
  k.memory.SetFar({0, static_cast<uint16_t>(regs.al() * 4)}, {regs.ds, regs.dx});
}

void GetVector(KernelState& k, Registers& regs) {
  FarAddress vector = k.memory.Far({0, static_cast<uint16_t>(regs.al() * 4)});
  regs.es = vector.segment;
  regs.bx = vector.offset;
}

void WriteCharacter(KernelState& k, Registers& regs) {
  k.AppendConsole(std::string(1, static_cast<char>(regs.dl())));
  regs.set_al(regs.dl());
}

void WriteString(KernelState& k, Registers& regs) {
  std::string text;
  FarAddress at{regs.ds, regs.dx};
  for (size_t i = 0; i < StringLimit; ++i) {
    char c = static_cast<char>(k.memory.Byte(At(at, static_cast<uint16_t>(i))));
    if (c == '$') break;
    text.push_back(c);
  }
  k.AppendConsole(text);
  regs.set_al('$');
}

}  // namespace zv::pc::dos
