#include "platform/pc/cpu.h"

#include "platform/pc/service_addresses.h"

namespace zv::pc {
namespace {

constexpr uint16_t TrapAndInterrupt = FlagTrap | FlagInterrupt;
constexpr uint8_t SingleStepVector = 1;

// Keeps the stack of running services right however a service ends.
class ServiceScope {
 public:
  ServiceScope(std::vector<FarAddress>& stacks, FarAddress stack) : stacks_(stacks) { stacks_.push_back(stack); }
  ~ServiceScope() { stacks_.pop_back(); }
  ServiceScope(const ServiceScope&) = delete;
  ServiceScope& operator=(const ServiceScope&) = delete;

 private:
  std::vector<FarAddress>& stacks_;
};

}  // namespace

Cpu::Cpu(Memory& memory, PortBus& ports, uint16_t program_code_segment)
    : memory_(memory),
      guest_(memory, ports, [this](FarAddress at) { return IsService(at); }),
      program_code_segment_(program_code_segment),
      host_stack_{program_code_segment, 0xFFFE} {
  memory_.Load(HostReturn.Linear(), CallbackStub);
}

bool Cpu::IsService(FarAddress at) const { return at == HostReturn || code_.contains(Key(at)); }

void Cpu::WriteStub(FarAddress at) {
  const uint32_t linear = at.Linear();
  if (linear + sizeof CallbackStub > AddressSpaceSize) return;
  memory_.Load(linear, CallbackStub);
}

void Cpu::RewriteStubs(uint32_t begin, uint32_t end) {
  for (const auto& [key, code] : code_) {
    const FarAddress at{static_cast<uint16_t>(key >> 16), static_cast<uint16_t>(key & 0xFFFF)};
    if (at.Linear() >= begin && at.Linear() < end) WriteStub(at);
  }
}

void Cpu::Place(FarAddress at, uint16_t steps, Routine routine) {
  auto code = std::make_shared<Code>();
  code->steps = steps;
  code->routine = std::move(routine);
  code_[Key(at)] = std::move(code);
  WriteStub(at);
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
  WriteStub(at);
  return at;
}

FarAddress Cpu::Vector(uint8_t vector) const {
  const uint32_t at = uint32_t{vector} * 4;
  return {memory_.ReadWord(at + 2), memory_.ReadWord(at)};
}

void Cpu::SetVector(uint8_t vector, FarAddress handler) {
  const uint32_t at = uint32_t{vector} * 4;
  memory_.WriteWord(at, handler.offset);
  memory_.WriteWord(at + 2, handler.segment);
}

bool Cpu::Run(FarAddress target, Registers& regs, FarAddress return_to, uint16_t pushed_flags) {
  const auto found = code_.find(Key(target));
  if (found == code_.end()) {
    // Guest code: it returns through the frame, its IRET sets the flags.
    CallGuest(target, regs, pushed_flags, regs.flags);
    return true;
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

// The return frame points at HostReturn, so the guest's IRET ends the run.
// Entered with the trap flag in force, the instruction that got here (the
// far call) traps first, with CS:IP at the target, as on an 8086.
void Cpu::CallGuest(FarAddress target, Registers& regs, uint16_t pushed_flags, uint16_t flags_in_force) {
  GuestState state;
  state.regs = regs;
  const FarAddress stack = guest_stacks_.empty() ? host_stack_ : guest_stacks_.back();
  state.ss = stack.segment;
  state.sp = stack.offset;
  guest_.Push(state, pushed_flags);
  guest_.Push(state, HostReturn.segment);
  guest_.Push(state, HostReturn.offset);
  FarAddress entry = target;
  uint16_t flags = flags_in_force;
  if (flags & FlagTrap) {
    guest_.Push(state, flags);
    guest_.Push(state, target.segment);
    guest_.Push(state, target.offset);
    entry = Vector(SingleStepVector);
    flags &= static_cast<uint16_t>(~TrapAndInterrupt);
  }
  state.cs = entry.segment;
  state.ip = entry.offset;
  state.regs.flags = flags;
  const GuestEvent event = RunGuest(state, call_budget_);
  if (event.stop != GuestStop::Callback) {
    throw GuestCodeFault("guest code called at " + AddressText(target) + " did not come back: " +
                         DescribeStop(event));
  }
  regs = state.regs;
}

GuestEvent Cpu::RunGuest(GuestState& state, uint64_t budget) {
  guest_.Load(state);
  while (true) {
    const GuestEvent event = guest_.Run(budget);
    state = guest_.Save();
    if (event.stop != GuestStop::Callback || event.at == HostReturn) return event;
    CallService(event.at, state);
    state.cs = event.at.segment;
    state.ip = static_cast<uint16_t>(event.at.offset + CallbackReturnOffset);
    guest_.Load(state);
  }
}

// The guest entered the service as an interrupt handler: its frame is on
// the stack, and the stub's IRET takes it back.
void Cpu::CallService(FarAddress stub, GuestState& state) {
  const std::shared_ptr<const Code> code = code_.at(Key(stub));
  const uint32_t frame_at = Wrap(FarAddress{state.ss, state.sp}.Linear());
  const auto word = [&](uint16_t offset) { return Wrap(FarAddress{state.ss, static_cast<uint16_t>(state.sp + offset)}.Linear()); };
  const uint16_t pushed = memory_.ReadWord(word(4));
  ServiceScope scope(guest_stacks_, {state.ss, state.sp});
  if (code->program) {
    InterruptFrame frame{memory_.ReadWord(frame_at), memory_.ReadWord(word(2)), pushed, state.regs};
    code->program(frame);
    memory_.WriteWord(frame_at, frame.ip);
    memory_.WriteWord(word(2), frame.cs);
    memory_.WriteWord(word(4), frame.flags);
    return;
  }
  for (uint16_t step = 0; step < code->steps; ++step) {
    Execute({stub.segment, static_cast<uint16_t>(stub.offset + step)}, state.regs);
  }
  code->routine(state.regs);
  memory_.WriteWord(word(4), static_cast<uint16_t>((state.regs.flags & ~TrapAndInterrupt) | (pushed & TrapAndInterrupt)));
}

}  // namespace zv::pc
