// The processor. Code at a far address is either a service of the
// machine's own in C++ (BIOS, DOS, the ROM disk entry, a handler of the
// program's) or guest x86 code, which the real processor (GuestCpu) runs:
// what the disk's boot left, the [[int13-hook]] residents. Guest code
// reaches a service like any handler, by its address; a call from C++
// into a service goes straight to it. An address in the ROM where neither
// a service nor code lives answers as a function nobody serves (AH=01h,
// carry), from C++ and from guest code alike. A service may declare
// modelled instructions (the ROM entry's): while the trap flag is set each
// of them raises the single-step trap through vector 1, with its own CS:IP,
// as the first does on arrival.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "lowlevel/platform.h"
#include "platform/pc/guest_cpu.h"
#include "platform/pc/memory.h"

namespace zv::pc {

// What INT clears on entry and the pushed flags give back on return.
inline constexpr uint16_t TrapAndInterrupt = FlagTrap | FlagInterrupt;

// A call into guest code that did not come back: an invalid instruction,
// code run in the adapter's window, a HLT, or an instruction budget spent (a vector
// that leads into nothing).
class GuestCodeFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Cpu {
 public:
  using Routine = std::function<void(Registers&)>;

  // Instructions one call into guest code may run before it counts as
  // lost; a few tenths of a second.
  static constexpr uint64_t DefaultCallBudget = 20'000'000;

  Cpu(Memory& memory, PortBus& ports, uint16_t program_code_segment);

  // Code at `at`: `steps` modelled instructions at at.offset + 0, 1, ...,
  // then `routine` does the work. A later placement at the same address
  // replaces an earlier one. Returns the placement's number, never 0, for
  // InterruptStraight.
  uint64_t Place(FarAddress at, uint16_t steps, Routine routine);
  bool IsPlaced(FarAddress at) const;
  // ROM bytes at `at` that are real code, to be run rather than answered
  // as a function nobody serves.
  void MarkRomCode(FarAddress at, uint32_t size) { guest_.MarkRomCode(at.Linear(), size); }

  // A routine of the program, entered as an interrupt handler (it sees the
  // frame and returns with IRET). Each gets an address of its own.
  FarAddress InstallProgramHandler(ProgramHandler handler);

  FarAddress Vector(uint8_t vector) const {
    const uint32_t at = uint32_t{vector} * 4;
    return {memory_.ReadWord(at + 2), memory_.ReadWord(at)};
  }
  void SetVector(uint8_t vector, FarAddress handler);

  // INT n: the flags are pushed, TF and IF are clear inside, and on return
  // from a service the service's flags come back except TF and IF, which
  // the pushed word restores; guest code returns with whatever its IRET or
  // RETF 2 leaves.
  void Interrupt(uint8_t vector, Registers& regs) { InterruptCall(Vector(vector), regs, ProgramReturn()); }
  // The same, entering an address instead of a vector (a hook that calls
  // the next handler with INT).
  // (Here, with Interrupt and CallFar, for they run at every call into the
  // machine: the call goes straight to Run.)
  void InterruptCall(FarAddress target, Registers& regs, FarAddress return_to) {
    const uint16_t pushed = regs.flags;
    regs.flags &= static_cast<uint16_t>(~TrapAndInterrupt);
    if (!Run(target, regs, return_to, pushed)) {
      regs.flags = static_cast<uint16_t>((regs.flags & ~TrapAndInterrupt) | (pushed & TrapAndInterrupt));
    }
  }
  // INT `vector` when it leads to the code of placement `placed` and
  // nothing else (no hook took the vector, nothing replaced the code):
  // `routine`, which must be that code's routine, runs as Interrupt would
  // run it, without looking the code up again or going through its
  // std::function. False, nothing done, otherwise. For the machine's own
  // services that the program calls at nearly every step (DOS).
  template <class Routine>
  bool InterruptStraight(uint8_t vector, uint64_t placed, Registers& regs, Routine&& routine) {
    const Code* const code = Find(Vector(vector));
    if (code == nullptr || code->placed != placed) return false;
    // Its modelled instructions cannot trap: INT has cleared the trap flag.
    // The code itself is not run, so nothing placed meanwhile can take it
    // away under its feet: no Running.
    const uint16_t pushed = regs.flags;
    regs.flags &= static_cast<uint16_t>(~TrapAndInterrupt);
    routine(regs);
    regs.flags = static_cast<uint16_t>((regs.flags & ~TrapAndInterrupt) | (pushed & TrapAndInterrupt));
    return true;
  }
  // PUSHF + CALL FAR, or a handler jumping on to the next one: the flags in
  // force stay in force, the trap flag included.
  void CallFar(FarAddress target, Registers& regs) { Run(target, regs, ProgramReturn(), regs.flags); }

  // One modelled instruction at `at`.
  void Execute(FarAddress at, Registers& regs);

  // Runs guest code from `state` until it returns to ProgramReturn or stops
  // otherwise, calling the services it reaches on the way; the event says
  // which, and `state` holds the registers at the end.
  GuestEvent RunGuest(GuestState& state, uint64_t budget);

  // Where an INT issued by the program itself returns to, and a call of
  // the program's into guest code.
  FarAddress ProgramReturn() const { return {program_code_segment_, 0x0000}; }
  void SetCallBudget(uint64_t instructions) { call_budget_ = instructions; }
  uint64_t CallBudget() const { return call_budget_; }
  void WatchSegments(std::span<const uint16_t> segments) { guest_.WatchSegments(segments); }
  // Where guest code called the service that runs now (its frame's CS:IP).
  FarAddress ServiceCaller() const;

 private:
  struct Code {
    uint64_t placed = 0;
    uint16_t steps = 0;
    Routine routine;
    ProgramHandler program;
  };
  // A few services answer nearly every call: the last ones found stay at
  // hand, one a slot, so a call costs a compare rather than a hash.
  struct RecentCode {
    uint32_t key = 0;
    const Code* code = nullptr;
  };
  static constexpr size_t RecentSlots = 64;
  // A service runs while this stands. What replaces it meanwhile waits in
  // retired_ until no service runs, so none is destroyed under its own feet.
  class Running {
   public:
    explicit Running(Cpu& cpu) : cpu_(cpu) { ++cpu_.running_; }
    ~Running() {
      if (--cpu_.running_ == 0) cpu_.retired_.clear();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    Cpu& cpu_;
  };
  // Runs what is at `target`; true when it was the program's own handler,
  // whose IRET has set the flags already.
  bool Run(FarAddress target, Registers& regs, FarAddress return_to, uint16_t pushed_flags);
  void CallGuest(FarAddress target, Registers& regs, uint16_t pushed_flags, uint16_t flags_in_force);
  void CallService(FarAddress at, GuestState& state);
  void ReturnFromService(GuestState& state, uint16_t flags);
  static void Unsupported(Registers& regs);
  static bool InRom(FarAddress at) { return pc::InRom(at.Linear()); }
  bool IsService(FarAddress at) const;
  static uint32_t Key(FarAddress at) { return (uint32_t{at.segment} << 16) | at.offset; }
  static size_t RecentSlot(uint32_t key) { return (key * 0x9E3779B1u) >> 26; }
  // The service at `at`, or null where none is placed.
  const Code* Find(FarAddress at) {
    const uint32_t key = Key(at);
    const RecentCode& recent = recent_[RecentSlot(key)];
    if (recent.code != nullptr && recent.key == key) return recent.code;
    return FindPlaced(key);
  }
  const Code* FindPlaced(uint32_t key);
  // Run() where no service is placed: the ROM's answer or guest code.
  bool RunUnplaced(FarAddress target, Registers& regs, uint16_t pushed_flags);
  uint64_t Put(FarAddress at, std::unique_ptr<Code> code);

  Memory& memory_;
  GuestCpu guest_;
  uint16_t program_code_segment_;
  uint32_t program_handlers_ = 0;
  uint64_t placements_ = 0;
  std::unordered_map<uint32_t, std::unique_ptr<const Code>> code_;
  std::array<RecentCode, RecentSlots> recent_{};
  uint32_t running_ = 0;
  std::vector<std::unique_ptr<const Code>> retired_;
  FarAddress host_stack_;
  // The guest stack of each service that guest code called and that runs
  // now, innermost last: a call it makes into guest code goes on there.
  std::vector<FarAddress> guest_stacks_;
  uint64_t call_budget_ = DefaultCallBudget;
};

}  // namespace zv::pc
