#include "platform/pc/cpu.h"

#include <stdexcept>

#include "platform/pc/service_addresses.h"

namespace zv::pc {
namespace {

constexpr uint16_t TrapAndInterrupt = FlagTrap | FlagInterrupt;
constexpr uint8_t SingleStepVector = 1;

}  // namespace

Cpu::Cpu(AddressSpace& memory, uint16_t program_code_segment)
    : memory_(memory), program_code_segment_(program_code_segment) {}

void Cpu::Place(FarAddress at, uint16_t steps, Routine routine) {
  auto code = std::make_shared<Code>();
  code->steps = steps;
  code->routine = std::move(routine);
  code_[Key(at)] = std::move(code);
}

bool Cpu::IsPlaced(FarAddress at) const { return code_.contains(Key(at)); }

FarAddress Cpu::InstallProgramHandler(ProgramHandler handler) {
  const uint32_t offset = FirstHandlerOffset + program_handlers_ * HandlerSpacing;
  if (offset > 0xFFFF) throw std::length_error("no room left for another program handler");
  ++program_handlers_;
  const FarAddress at{program_code_segment_, static_cast<uint16_t>(offset)};
  auto code = std::make_shared<Code>();
  code->program = std::move(handler);
  code_[Key(at)] = std::move(code);
  return at;
}

FarAddress Cpu::Vector(uint8_t vector) const {
  const uint32_t at = uint32_t{vector} * 4;
  const auto offset = static_cast<uint16_t>(memory_.Read(at) | (memory_.Read(at + 1) << 8));
  const auto segment = static_cast<uint16_t>(memory_.Read(at + 2) | (memory_.Read(at + 3) << 8));
  return {segment, offset};
}

void Cpu::SetVector(uint8_t vector, FarAddress handler) {
  const uint32_t at = uint32_t{vector} * 4;
  memory_.Write(at, static_cast<uint8_t>(handler.offset & 0xFF));
  memory_.Write(at + 1, static_cast<uint8_t>(handler.offset >> 8));
  memory_.Write(at + 2, static_cast<uint8_t>(handler.segment & 0xFF));
  memory_.Write(at + 3, static_cast<uint8_t>(handler.segment >> 8));
}

bool Cpu::Run(FarAddress target, Registers& regs, FarAddress return_to, uint16_t pushed_flags) {
  const auto found = code_.find(Key(target));
  if (found == code_.end()) {
    // Nothing lives at that address: answer as an unsupported function.
    regs.set_ah(0x01);
    regs.SetCarry(true);
    return false;
  }
  const std::shared_ptr<const Code> code = found->second;
  if (code->program) {
    InterruptFrame frame{return_to.offset, return_to.segment, pushed_flags, regs};
    code->program(frame);
    regs.flags = frame.flags;
    return true;
  }
  for (uint16_t step = 0; step < code->steps; ++step) {
    Execute({target.segment, static_cast<uint16_t>(target.offset + step)}, regs);
  }
  code->routine(regs);
  return false;
}

void Cpu::Interrupt(uint8_t vector, Registers& regs) { InterruptCall(Vector(vector), regs, ProgramReturn()); }

void Cpu::InterruptCall(FarAddress target, Registers& regs, FarAddress return_to) {
  const uint16_t pushed = regs.flags;
  regs.flags &= static_cast<uint16_t>(~TrapAndInterrupt);
  if (!Run(target, regs, return_to, pushed)) {
    regs.flags = static_cast<uint16_t>((regs.flags & ~TrapAndInterrupt) | (pushed & TrapAndInterrupt));
  }
}

void Cpu::CallFar(FarAddress target, Registers& regs) { Run(target, regs, ProgramReturn(), regs.flags); }

void Cpu::Execute(FarAddress at, Registers& regs) {
  if (regs.flags & FlagTrap) InterruptCall(Vector(SingleStepVector), regs, at);
}

}  // namespace zv::pc
