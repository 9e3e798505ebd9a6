#include "platform/pc/cpu.h"

#include "platform/machine/machine_config.h"
#include "platform/pc/service_addresses.h"

namespace zv::pc {
namespace {

// A call of the program's into guest code runs on a stack at the end of
// the program's code segment, just below its data segment (which begins
// FF0h paragraphs above the code segment): the stack must not lie where
// the program keeps its buffers, or a sector read into one would land on
// the return frame of the code that asked for it.
constexpr uint16_t HostStackTop = 0xFF00;
static_assert((machine::ProgramDataParagraphsAfterPsp - ProgramCodeSegment(0)) * 16 == HostStackTop);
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
      host_stack_{program_code_segment, HostStackTop} {
  guest_.MarkService(ProgramReturn().Linear());
}

bool Cpu::IsService(FarAddress at) const { return at == ProgramReturn() || code_.contains(Key(at)); }


uint64_t Cpu::Place(FarAddress at, uint16_t steps, Routine routine) {
  auto code = std::make_unique<Code>();
  code->steps = steps;
  code->routine = std::move(routine);
  return Put(at, std::move(code));
}

uint64_t Cpu::Put(FarAddress at, std::unique_ptr<Code> code) {
  code->placed = ++placements_;
  const uint64_t number = code->placed;
  const uint32_t key = Key(at);
  std::unique_ptr<const Code>& placed = code_[key];
  if (placed && running_ > 0) retired_.push_back(std::move(placed));
  placed = std::move(code);
  RecentCode& recent = recent_[RecentSlot(key)];
  if (recent.key == key) recent = {};
  guest_.MarkService(at.Linear());
  return number;
}

const Cpu::Code* Cpu::FindPlaced(uint32_t key) {
  const auto found = code_.find(key);
  if (found == code_.end()) return nullptr;
  recent_[RecentSlot(key)] = {key, found->second.get()};
  return found->second.get();
}

bool Cpu::IsPlaced(FarAddress at) const { return code_.contains(Key(at)); }

FarAddress Cpu::InstallProgramHandler(ProgramHandler handler) {
  const uint32_t offset = FirstHandlerOffset + program_handlers_ * HandlerSpacing;
  if (offset > 0xFFFF) throw std::length_error("no room left for another program handler");
  ++program_handlers_;
  const FarAddress at{program_code_segment_, static_cast<uint16_t>(offset)};
  auto code = std::make_unique<Code>();
  code->program = std::move(handler);
  Put(at, std::move(code));
  return at;
}

void Cpu::SetVector(uint8_t vector, FarAddress handler) {
  const uint32_t at = uint32_t{vector} * 4;
  memory_.WriteWord(at, handler.offset);
  memory_.WriteWord(at + 2, handler.segment);
}

bool Cpu::RunUnplaced(FarAddress target, Registers& regs, uint16_t pushed_flags) {
  if (InRom(target) && !guest_.IsRomCode(target.Linear())) {
    // Nothing of the machine's lives at that address: answer as an
    // unsupported function.
    Unsupported(regs);
    return false;
  }
  // Guest code: it returns through the frame, its IRET sets the flags.
  // A lone IRET (a vector nobody uses) is answered without the
  // processor, unless a trap would see it.
  constexpr uint8_t Iret = 0xCF;
  if (!(regs.flags & FlagTrap) && memory_.Read(Wrap(target.Linear())) == Iret) {
    regs.flags = pushed_flags;
    return true;
  }
  CallGuest(target, regs, pushed_flags, regs.flags);
  return true;
}

bool Cpu::Run(FarAddress target, Registers& regs, FarAddress return_to, uint16_t pushed_flags) {
  const Code* const code = Find(target);
  if (code == nullptr) return RunUnplaced(target, regs, pushed_flags);
  const Running running(*this);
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


void Cpu::Execute(FarAddress at, Registers& regs) {
  if (regs.flags & FlagTrap) InterruptCall(Vector(SingleStepVector), regs, at);
}

// The return frame points into the program, so the guest's IRET ends the
// run there, and a trap after it lands in the program as on a PC.
// Entered with the trap flag in force, the instruction that got here (the
// far call) traps first, with CS:IP at the target, as on an 8086.
void Cpu::CallGuest(FarAddress target, Registers& regs, uint16_t pushed_flags, uint16_t flags_in_force) {
  GuestState state;
  state.regs = regs;
  const FarAddress stack = guest_stacks_.empty() ? host_stack_ : guest_stacks_.back();
  state.ss = stack.segment;
  state.sp = stack.offset;
  guest_.Push(state, pushed_flags);
  guest_.Push(state, ProgramReturn().segment);
  guest_.Push(state, ProgramReturn().offset);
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

// Unicorn does not stop at the first instruction of a run, so a run that
// would start on a service (the return from a service into another, the
// entry trap into the program's handler) is answered here.
GuestEvent Cpu::RunGuest(GuestState& state, uint64_t budget) {
  while (true) {
    const FarAddress here{state.cs, state.ip};
    if (here == ProgramReturn()) return {GuestStop::Callback, here};
    if (budget == 0) return {GuestStop::BudgetSpent, here};
    if (IsService(here)) {
      --budget;
      CallService(here, state);
      continue;
    }
    if (InRom(here) && !guest_.IsRomCode(here.Linear())) {
      --budget;
      Unsupported(state.regs);
      ReturnFromService(state, state.regs.flags);
      continue;
    }
    guest_.Load(state);
    const GuestEvent event = guest_.Run(budget);
    state = guest_.Save();

    if (event.stop != GuestStop::Callback && event.stop != GuestStop::Unassigned) return event;
  }
}

FarAddress Cpu::ServiceCaller() const {
  if (guest_stacks_.empty()) return ProgramReturn();
  const FarAddress stack = guest_stacks_.back();
  const auto word = [&](uint16_t offset) {
    return memory_.ReadWord(Wrap(FarAddress{stack.segment, static_cast<uint16_t>(stack.offset + offset)}.Linear()));
  };
  return {word(2), word(0)};
}

void Cpu::Unsupported(Registers& regs) {
  regs.set_ah(0x01);
  regs.SetCarry(true);
}

// Back to the caller as the service's IRET would take it, with the
// service's flags but the caller's TF and IF.
void Cpu::ReturnFromService(GuestState& state, uint16_t flags) {
  const uint16_t ip = guest_.Pop(state);
  const uint16_t cs = guest_.Pop(state);
  const uint16_t pushed = guest_.Pop(state);
  state.ip = ip;
  state.cs = cs;
  state.regs.flags = static_cast<uint16_t>((flags & ~TrapAndInterrupt) | (pushed & TrapAndInterrupt));
}

// The guest entered the service as an interrupt handler: its frame is on
// the stack, and the service leaves through it.
void Cpu::CallService(FarAddress at, GuestState& state) {
  const Code* const code = Find(at);
  if (code == nullptr) throw std::logic_error("no service at " + AddressText(at));
  const Running running(*this);
  ServiceScope scope(guest_stacks_, {state.ss, state.sp});
  if (code->program) {
    GuestState top = state;
    const uint16_t ip = guest_.Pop(top);
    const uint16_t cs = guest_.Pop(top);
    InterruptFrame frame{ip, cs, guest_.Pop(top), state.regs};
    code->program(frame);
    state.sp = top.sp;
    state.ip = frame.ip;
    state.cs = frame.cs;
    state.regs.flags = frame.flags;
    return;
  }
  // Guest code that reached the service with the trap flag in force has
  // trapped on arrival already, with CS:IP at its first instruction.
  for (uint16_t step = 1; step < code->steps; ++step) {
    Execute({at.segment, static_cast<uint16_t>(at.offset + step)}, state.regs);
  }
  code->routine(state.regs);
  ReturnFromService(state, state.regs.flags);
}

}  // namespace zv::pc
