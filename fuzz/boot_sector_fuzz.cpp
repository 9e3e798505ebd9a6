// Random boot code on the real processor: the input is the first sectors
// of the hard disk (the first one gets the boot signature), booted as the
// machine boots before DOS, then a few of the calls the program makes into
// whatever the boot left on the vectors. The boot must end with a report
// and the calls with their answer or GuestCodeFault; nothing may crash,
// hang or reach the host outside the machine folder.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_machine.h"
#include "platform/frontend/headless_console.h"
#include "platform/machine/load_machine.h"
#include "platform/pc/cpu.h"
#include "platform/pc/virtual_pc.h"

namespace {

constexpr size_t MaxSectors = 64;
constexpr uint64_t BootBudget = 200'000;
constexpr uint64_t CallBudget = 200'000;

zv::fuzz::FuzzMachine& Machine() {
  static zv::fuzz::FuzzMachine machine;
  return machine;
}

// The calls the program makes first: the memory size, the disk's reset
// and a read of the MBR through the vector.
void CallWhatTheBootLeft(zv::pc::VirtualPc& pc) {
  zv::Registers regs;
  pc.Interrupt(0x12, regs);
  regs = {};
  regs.dx = 0x0080;
  pc.Interrupt(0x13, regs);
  regs = {};
  regs.ax = 0x0201;
  regs.cx = 0x0001;
  regs.dx = 0x0080;
  regs.es = pc.ProgramDataSegment();
  pc.Interrupt(0x13, regs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::fuzz::FuzzMachine& machine = Machine();
  machine.Reset();
  std::vector<uint8_t> sectors(std::max<size_t>(512, std::min(size, MaxSectors * 512)), 0);
  std::copy_n(data, std::min(size, sectors.size()), sectors.begin());
  sectors[510] = 0x55;
  sectors[511] = 0xAA;
  machine.Put(machine.folder() / "disks/hdd.img", sectors);

  zv::machine::MachineConfig config = zv::machine::LoadMachine(machine.folder());
  config.boot.budget = BootBudget;
  zv::frontend::HeadlessConsole console;
  zv::pc::VirtualPc pc(config, console, "");
  (void)pc.boot().Describe();
  pc.cpu().SetCallBudget(CallBudget);
  try {
    CallWhatTheBootLeft(pc);
  } catch (const zv::pc::GuestCodeFault&) {
  } catch (const zv::ProgramEnd&) {
  } catch (const zv::MachineHalt&) {
  }
  machine.CheckNothingOutside();
  return 0;
}
