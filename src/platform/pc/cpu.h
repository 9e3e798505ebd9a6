// The processor, without an instruction set. Code is identified by the far
// address it is entered at: the vector table names an address, and what
// runs there is a built-in routine (BIOS, DOS, the ROM disk entry, a
// modelled int 13h hook) or a handler of the program's own. A routine may
// declare modelled instructions; while the trap flag is set each of them
// first raises the single-step trap through vector 1, with its own CS:IP,
// which is all a tracer can observe of code it cannot see.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "lowlevel/platform.h"
#include "platform/pc/address_space.h"

namespace zv::pc {

class Cpu {
 public:
  using Routine = std::function<void(Registers&)>;

  Cpu(AddressSpace& memory, uint16_t program_code_segment);

  // Code at `at`: `steps` modelled instructions at at.offset + 0, 1, ...,
  // then `routine` does the work. A later placement at the same address
  // replaces an earlier one.
  void Place(FarAddress at, uint16_t steps, Routine routine);
  bool IsPlaced(FarAddress at) const;

  // A routine of the program, entered as an interrupt handler (it sees the
  // frame and returns with IRET). Each gets an address of its own.
  FarAddress InstallProgramHandler(ProgramHandler handler);

  FarAddress Vector(uint8_t vector) const;
  void SetVector(uint8_t vector, FarAddress handler);

  // INT n: the flags are pushed, TF and IF are clear inside, and on return
  // the handler's flags come back except TF and IF, which the pushed word
  // restores.
  void Interrupt(uint8_t vector, Registers& regs);
  // The same, entering an address instead of a vector (a hook that calls
  // the next handler with INT).
  void InterruptCall(FarAddress target, Registers& regs, FarAddress return_to);
  // PUSHF + CALL FAR, or a handler jumping on to the next one: the flags in
  // force stay in force, the trap flag included.
  void CallFar(FarAddress target, Registers& regs);

  // One modelled instruction at `at`.
  void Execute(FarAddress at, Registers& regs);

  // Where an INT issued by the program itself returns to.
  FarAddress ProgramReturn() const { return {program_code_segment_, 0x0000}; }

 private:
  struct Code {
    uint16_t steps = 0;
    Routine routine;
    ProgramHandler program;
  };
  // Runs what is at `target`; true when it was the program's own handler,
  // whose IRET has set the flags already.
  bool Run(FarAddress target, Registers& regs, FarAddress return_to, uint16_t pushed_flags);
  static uint32_t Key(FarAddress at) { return (uint32_t{at.segment} << 16) | at.offset; }

  AddressSpace& memory_;
  uint16_t program_code_segment_;
  uint32_t program_handlers_ = 0;
  std::unordered_map<uint32_t, std::shared_ptr<const Code>> code_;
};

}  // namespace zv::pc
