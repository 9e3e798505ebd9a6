// The real processor's costs: powering on a new machine with and without
// its boot (the MBR and boot record run to the "Non-System disk" key
// wait), int 13h reads of the MBR through the vector straight into the
// ROM's service, and the same reads through a resident hook's code on a
// booted machine: one that jumps on, and one that answers the MBR with the
// sector it keeps. Compare Int13Reads/booted:1 with Int13ReadsThroughHook.
// GuestWrites: guest code that writes 64 KiB a call, every byte value in
// turn, each write looked at by the processor's guard.
// MachineCalls/terminal:0 and :1: a call into the machine (int 12h, the
// memory size) headless and at a terminal with nothing typed: what
// looking for the reset button and the working picture add to each call.
// bench/boot/run times whole control passes beside these.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/load_machine.h"
#include "platform/machine/new_machine.h"
#include "platform/pc/console.h"
#include "platform/pc/virtual_pc.h"

namespace {

namespace fs = std::filesystem;
using zv::FarAddress;
using zv::Registers;

class QuietConsole : public zv::pc::Console {
 public:
  explicit QuietConsole(bool interactive = false) : interactive_(interactive) {}
  bool Interactive() const override { return interactive_; }
  std::optional<zv::pc::InputEvent> NextInput(int) override { return std::nullopt; }
  bool Exhausted() const override { return true; }
  void Show(const zv::pc::ScreenView&, zv::pc::ShowReason) override {}
  void Tone(uint32_t) override {}
  void Sleep(uint32_t) override {}
  bool InterruptRequested() const override { return false; }

 private:
  bool interactive_;
};

// A new machine in a private folder, made once for the whole run.
class Machine {
 public:
  Machine() {
    std::string name = (fs::temp_directory_path() / "zv-boot-bench-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    parent_ = name;
    zv::machine::MakeNewMachine(parent_ / "m", std::nullopt, std::nullopt);
    config_ = zv::machine::LoadMachine(parent_ / "m");
  }
  ~Machine() {
    std::error_code ignored;
    fs::remove_all(parent_, ignored);
  }
  zv::machine::MachineConfig Config(bool boot) const {
    zv::machine::MachineConfig config = config_;
    config.boot.enabled = boot;
    return config;
  }
  // Booted, with one resident hook at 9F00:0100; `stealth`: it answers
  // reads of the MBR with a sector of its own.
  zv::machine::MachineConfig WithHook(bool stealth) const {
    zv::machine::MachineConfig config = Config(true);
    zv::machine::Int13Hook hook;
    hook.address = {0x9F00, 0x0100};
    if (stealth) hook.stealth_mbr = config.folder / "disks" / "hdd.img";  // its first sector serves
    config.int13_hooks = {hook};
    return config;
  }

 private:
  fs::path parent_;
  zv::machine::MachineConfig config_;
};

const Machine& TheMachine() {
  static const Machine machine;
  return machine;
}

void PowerOn(benchmark::State& state) {
  const auto config = TheMachine().Config(state.range(0) != 0);
  for (auto _ : state) {
    QuietConsole console;
    zv::pc::VirtualPc pc(config, console, "");
    benchmark::DoNotOptimize(pc.boot().end);
  }
}
BENCHMARK(PowerOn)->ArgName("boot")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ReadMbr(benchmark::State& state, zv::pc::VirtualPc& pc) {
  for (auto _ : state) {
    Registers regs;
    regs.ax = 0x0201;
    regs.cx = 0x0001;
    regs.dx = 0x0080;
    regs.es = pc.ProgramDataSegment();
    pc.Interrupt(0x13, regs);
    if (regs.Carry()) state.SkipWithError("the read failed");
  }
  state.SetItemsProcessed(state.iterations());
}

void Int13Reads(benchmark::State& state) {
  QuietConsole console;
  zv::pc::VirtualPc pc(TheMachine().Config(state.range(0) != 0), console, "");
  ReadMbr(state, pc);
}
BENCHMARK(Int13Reads)->ArgName("booted")->Arg(0)->Arg(1);

void Int13ReadsThroughHook(benchmark::State& state) {
  QuietConsole console;
  zv::pc::VirtualPc pc(TheMachine().WithHook(state.range(0) != 0), console, "");
  ReadMbr(state, pc);
}
BENCHMARK(Int13ReadsThroughHook)->ArgName("stealth")->Arg(0)->Arg(1);

void MachineCalls(benchmark::State& state) {
  QuietConsole console(state.range(0) != 0);
  zv::pc::VirtualPc pc(TheMachine().Config(false), console, "");
  for (auto _ : state) {
    Registers regs;
    pc.Interrupt(0x12, regs);
    benchmark::DoNotOptimize(regs.ax);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MachineCalls)->ArgName("terminal")->Arg(0)->Arg(1);

// CLD; MOV AX,2000h; MOV ES,AX; XOR DI,DI; XOR CX,CX; then 65,536 times
// STOSB; INC AL; and IRET.
void GuestWrites(benchmark::State& state) {
  QuietConsole console;
  zv::pc::VirtualPc pc(TheMachine().Config(false), console, "");
  const std::vector<uint8_t> code = {0xFC, 0xB8, 0x00, 0x20, 0x8E, 0xC0, 0x31, 0xFF, 0x31,
                                     0xC9, 0xAA, 0xFE, 0xC0, 0xE2, 0xFB, 0xCF};
  pc.WriteBlock({0x1000, 0x0000}, code);
  pc.WriteWord({0x0000, 0x60 * 4}, 0x0000);
  pc.WriteWord({0x0000, 0x60 * 4 + 2}, 0x1000);
  for (auto _ : state) {
    Registers regs;
    pc.Interrupt(0x60, regs);
    benchmark::DoNotOptimize(regs.ax);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 0x10000);
}
BENCHMARK(GuestWrites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
