// DOS file calls with the paths a mask list or a file table may hand the
// kernel: any bytes as names, for create, open, read, write, delete,
// rename, attributes, directories and searches. Drive C: holds links to a
// folder beside the machine and to a file there; no call may reach them,
// nor make anything next to the machine folder. The input is a run of
// calls:
//
//   byte 0    the call (of the table below)
//   byte 1    its argument: an attribute, an open mode, a byte count
//   then      a name up to its NUL (64 bytes at most), and for a rename
//             the new name up to its NUL
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz_machine.h"
#include "platform/frontend/headless_console.h"
#include "platform/machine/load_machine.h"
#include "platform/pc/virtual_pc.h"

namespace {

using zv::Registers;

constexpr uint16_t NameOffset = 0x0000;
constexpr uint16_t NewNameOffset = 0x0100;
constexpr uint16_t BufferOffset = 0x0200;
constexpr size_t NameBytes = 64;

constexpr uint8_t Calls[] = {0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x4E, 0x4F,
                             0x56, 0x39, 0x3A, 0x3B, 0x47, 0x0E, 0x5B, 0x57, 0x36, 0x19};

zv::fuzz::FuzzMachine& DosMachine() {
  static zv::fuzz::FuzzMachine machine;
  static const bool prepared = [] {
    const auto bait = machine.AddBait();
    std::filesystem::create_directory_symlink(bait, machine.OnC("OUT"));
    std::filesystem::create_directory_symlink("../../outside", machine.OnC("DOS/UP"));
    std::filesystem::create_symlink(bait / "SECRET.COM", machine.OnC("ZV/SECRET.COM"));
    std::filesystem::create_symlink(bait / "NEW.COM", machine.OnC("ZV/NEW.COM"));
    machine.Keep();
    return true;
  }();
  (void)prepared;
  return machine;
}

// The name at `at`, NUL-terminated in memory, as a program passes it.
std::span<const uint8_t> TakeName(std::span<const uint8_t>& input) {
  size_t length = 0;
  while (length < input.size() && length < NameBytes && input[length] != 0) ++length;
  const auto name = input.first(length);
  input = input.subspan(std::min(input.size(), length + 1));
  return name;
}

void PutName(zv::pc::VirtualPc& pc, uint16_t segment, uint16_t offset, std::span<const uint8_t> name) {
  pc.WriteBlock({segment, offset}, name);
  pc.WriteByte({segment, static_cast<uint16_t>(offset + name.size())}, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::fuzz::FuzzMachine& machine = DosMachine();
  machine.Reset();
  {
    const zv::machine::MachineConfig config = zv::machine::LoadMachine(machine.folder());
    zv::frontend::HeadlessConsole console;
    zv::pc::VirtualPc pc(config, console, "");
    const uint16_t segment = pc.ProgramDataSegment();
    uint16_t handle = 5;
    std::span<const uint8_t> input(data, size);
    while (input.size() >= 2) {
      const uint8_t call = Calls[input[0] % std::size(Calls)];
      const uint8_t argument = input[1];
      input = input.subspan(2);
      PutName(pc, segment, NameOffset, TakeName(input));
      Registers regs;
      regs.set_ah(call);
      regs.ds = regs.es = segment;
      regs.dx = NameOffset;
      switch (call) {
        case 0x3C:
        case 0x5B:
        case 0x4E: regs.cx = argument & 0x3F; break;
        case 0x3D: regs.set_al(argument & 0x42); break;
        case 0x3E:
        case 0x57: regs.bx = handle; regs.set_al(argument & 1); break;
        case 0x3F:
        case 0x40: regs.bx = handle; regs.cx = argument; regs.dx = BufferOffset; break;
        case 0x42: regs.bx = handle; regs.set_al(argument % 3); regs.cx = 0; regs.dx = argument; break;
        case 0x43: regs.set_al(argument & 1); regs.cx = argument >> 1; break;
        case 0x56: PutName(pc, segment, NewNameOffset, TakeName(input)); regs.di = NewNameOffset; break;
        case 0x47: regs.set_dl(argument % 28); regs.si = NewNameOffset; break;
        case 0x0E: regs.set_dl(argument % 28); break;
        case 0x36: regs.set_dl(argument % 28); break;
        default: break;
      }
      pc.Interrupt(0x21, regs);
      if ((call == 0x3C || call == 0x3D || call == 0x5B) && !regs.Carry()) handle = regs.ax;
    }
  }
  machine.CheckNothingOutside();
  return 0;
}
