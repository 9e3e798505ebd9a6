/*
 * Runs 16-bit guest code in Unicorn over the machine's own memory and turns whatever ends a run
 * into a GuestEvent. A caller loads the registers, calls Run with an instruction budget, then
 * saves the registers and acts on the event. During a run Unicorn calls the static hooks with the
 * GuestCpu as `self`; they end it through Stop, reach the ports and the adapter's window, vector
 * interrupts and note writes. What a port or the vectoring throws waits in failure_ until the
 * emulator has returned. Writes made between runs are dealt with at the start of the next one,
 * before any instruction executes.
 */
#include "platform/pc/guest_cpu.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace zv::pc {
namespace {

constexpr uint16_t TrapAndInterrupt = FlagTrap | FlagInterrupt;
// The highest address a segment and offset can form is FFFF:FFFF, FFFF0h + FFFFh = 10FFEFh, so 64
// KiB above the first megabyte cover it.
constexpr uint64_t HighMemoryStart = AddressSpaceSize;
constexpr uint64_t HighMemorySize = 0x10000;
static_assert(HighMemoryStart + HighMemorySize <= MemoryBytes);
constexpr uint8_t Halt = 0xF4;
constexpr uint32_t ResetAddress = 0xFFFF0;

void Check(uc_err error, const char* what) {
  if (error != UC_ERR_OK) throw std::runtime_error(std::string("processor: ") + what + ": " + uc_strerror(error));
}

// Unicorn copies as many bytes as the register is wide, so this fits the 16-bit registers only;
// EFLAGS goes through a 32-bit variable instead.
uint16_t Read16(uc_engine* uc, int reg) {
  uint16_t value = 0;
  uc_reg_read(uc, reg, &value);
  return value;
}

void Write16(uc_engine* uc, int reg, uint16_t value) { uc_reg_write(uc, reg, &value); }

}  // namespace

std::string AddressText(FarAddress at) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", at.segment, at.offset);
  return text;
}

// Each text is a predicate without a subject, so that a message can put its own in front. The last
// return serves values that are none of the enumerators.
std::string DescribeStop(const GuestEvent& event) {
  switch (event.stop) {
    case GuestStop::Callback: return "reached the service at " + AddressText(event.at);
    case GuestStop::Unassigned: return "jumped into the ROM where no code is, at " + AddressText(event.at);
    case GuestStop::Reboot: return "jumped to the reset address";
    case GuestStop::Halted: return "halted at " + AddressText(event.at);
    case GuestStop::InvalidOpcode: return "invalid instruction at " + AddressText(event.at);
    case GuestStop::MemoryFault: return "ran into memory that holds no code at " + AddressText(event.at);
    case GuestStop::Watched: return "entered " + AddressText(event.at);
    case GuestStop::BudgetSpent: return "still running at " + AddressText(event.at) + " when its instruction budget ran out";
  }
  return "stopped";
}

GuestCpu::GuestCpu(Memory& memory, PortBus& ports, IsCallback is_callback)
    : memory_(memory),
      ports_(ports),
      is_callback_(std::move(is_callback)),
      service_at_(LinearSpan, false),
      rom_code_(RomSize, false),
      guard_(std::span<const uint8_t>(memory.Bytes(), MemoryBytes)) {
  Check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "open");
  // uc_mem_map_ptr makes the engine work on these very bytes, with no copy to keep in step. The
  // buffer must therefore stay in place for as long as the engine exists.
  uint8_t* ram = memory_.Bytes();
  try {
    // Conventional memory, the adapter's window (its planes decide what a
    // byte there is), the rest of the upper area, the ROM, and the high
    // memory area above 1 MiB (the A20 line is on).
    Check(uc_mem_map_ptr(uc_, 0, VgaWindowStart, UC_PROT_ALL, ram), "map memory");
    Check(uc_mmio_map(uc_, VgaWindowStart, VgaWindowEnd - VgaWindowStart, OnWindowRead, this, OnWindowWrite, this),
          "map the adapter's window");
    Check(uc_mem_map_ptr(uc_, VgaWindowEnd, RomStart - VgaWindowEnd, UC_PROT_ALL, ram + VgaWindowEnd),
          "map upper memory");
    // Mapped without write permission, so that a guest write there raises the protected-write
    // hook, OnRomWrite, instead of going through unnoticed.
    Check(uc_mem_map_ptr(uc_, RomStart, RomSize, UC_PROT_READ | UC_PROT_EXEC, ram + RomStart), "map the ROM");
    Check(uc_mem_map_ptr(uc_, HighMemoryStart, HighMemorySize, UC_PROT_ALL, ram + HighMemoryStart),
          "map the high memory area");
    uc_hook hook;
    // A range that begins at 1 and ends at 0 means every address to Unicorn. The handles may
    // overwrite one another in `hook` because no hook is removed singly; uc_close drops them all.
    Check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(OnInterrupt), this, 1, 0), "hook");
    Check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(OnCode), this, 1, 0), "hook");
    Check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE_PROT, reinterpret_cast<void*>(OnRomWrite), this, 1, 0), "hook");
    Check(uc_hook_add(uc_, &hook, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(OnInvalid), this, 1, 0), "hook");
    Check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(OnIn), this, 1, 0, UC_X86_INS_IN), "hook");
    Check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(OnOut), this, 1, 0, UC_X86_INS_OUT), "hook");
    // The translation guard's exits (translation_guard.h), kept up to date
    // with every guest write; the run's end address is no longer used.
    Check(uc_ctl_exits_enable(uc_), "exits");
    Check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(OnWrite), this, 0, LinearSpan - 1), "hook");
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the engine has to be
    // closed here.
    uc_close(uc_);
    throw;
  }
}

GuestCpu::~GuestCpu() { uc_close(uc_); }

// Writes just the registers GuestState carries. The upper halves of the general registers, and FS
// and GS, stay as the engine has them.
void GuestCpu::Load(const GuestState& state) {
  const Registers& r = state.regs;
  Write16(uc_, UC_X86_REG_AX, r.ax);
  Write16(uc_, UC_X86_REG_BX, r.bx);
  Write16(uc_, UC_X86_REG_CX, r.cx);
  Write16(uc_, UC_X86_REG_DX, r.dx);
  Write16(uc_, UC_X86_REG_SI, r.si);
  Write16(uc_, UC_X86_REG_DI, r.di);
  Write16(uc_, UC_X86_REG_BP, r.bp);
  Write16(uc_, UC_X86_REG_DS, r.ds);
  Write16(uc_, UC_X86_REG_ES, r.es);
  Write16(uc_, UC_X86_REG_SS, state.ss);
  Write16(uc_, UC_X86_REG_SP, state.sp);
  Write16(uc_, UC_X86_REG_CS, state.cs);
  Write16(uc_, UC_X86_REG_IP, state.ip);
  const uint32_t flags = r.flags | 0x0002u;  // bit 1 always reads 1
  uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags);
}

GuestState GuestCpu::Save() const {
  GuestState state;
  Registers& r = state.regs;
  r.ax = Read16(uc_, UC_X86_REG_AX);
  r.bx = Read16(uc_, UC_X86_REG_BX);
  r.cx = Read16(uc_, UC_X86_REG_CX);
  r.dx = Read16(uc_, UC_X86_REG_DX);
  r.si = Read16(uc_, UC_X86_REG_SI);
  r.di = Read16(uc_, UC_X86_REG_DI);
  r.bp = Read16(uc_, UC_X86_REG_BP);
  r.ds = Read16(uc_, UC_X86_REG_DS);
  r.es = Read16(uc_, UC_X86_REG_ES);
  uint32_t flags = 0;
  uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags);
  r.flags = static_cast<uint16_t>(flags);
  state.ss = Read16(uc_, UC_X86_REG_SS);
  state.sp = Read16(uc_, UC_X86_REG_SP);
  state.cs = Read16(uc_, UC_X86_REG_CS);
  state.ip = Read16(uc_, UC_X86_REG_IP);
  return state;
}

// Covers linear up to but not including linear + size; the part outside the ROM is skipped. OnCode
// looks up only the address where an instruction starts.
void GuestCpu::MarkRomCode(uint32_t linear, uint32_t size) {
  for (uint32_t at = linear; at < linear + size; ++at) {
    if (at >= RomStart && at < RomStart + RomSize) rom_code_[at - RomStart] = true;
  }
}

// Changes SP in `state` alone, so the engine learns of it only when the caller writes it back, as
// Vector does. SP wraps within the segment: from 0000h the word goes to FFFEh.
void GuestCpu::Push(GuestState& state, uint16_t value) {
  state.sp = static_cast<uint16_t>(state.sp - 2);
  memory_.WriteWord(Wrap(FarAddress{state.ss, state.sp}.Linear()), value);
}

uint16_t GuestCpu::Pop(GuestState& state) {
  const uint16_t value = memory_.ReadWord(Wrap(FarAddress{state.ss, state.sp}.Linear()));
  state.sp = static_cast<uint16_t>(state.sp + 2);
  return value;
}

// Code the machine's services wrote over since it ran must be translated
// again; the rest of the translations stay.
void GuestCpu::FlushStaleCode() {
  const Memory::Range stale = memory_.TakeStaleCode();
  if (stale.begin == stale.end) return;
  uc_ctl_remove_cache(uc_, uint64_t{stale.begin}, uint64_t{stale.end});
}

// The call replaces the engine's whole set, so exits the guard has given up vanish as well. It
// needs a contiguous array, hence the copy.
void GuestCpu::SetExits() {
  std::vector<uint64_t> exits(guard_.exits().begin(), guard_.exits().end());
  uc_ctl_set_exits(uc_, exits.data(), exits.size());
}

// A translation made while an address was one of the guard's exits still
// stops there; made again, it runs on.
bool GuestCpu::DropStaleExits(uint64_t stopped_at) {
  // Tells Run whether the place where the engine stopped was one of the dropped exits, in which
  // case the run may go on from there.
  bool stopped_at_stale = false;
  for (const uint64_t linear : guard_.TakeStale()) {
    // Begins one byte early to catch a translation that ends right before the address: 500h drops
    // 4FFh to 501h. At 0 there is no byte before, and the subtraction would wrap.
    uc_ctl_remove_cache(uc_, linear == 0 ? 0 : linear - 1, linear + 1);
    stopped_at_stale |= linear == stopped_at;
  }
  return stopped_at_stale;
}

GuestEvent GuestCpu::Run(uint64_t& budget) {
  FlushStaleCode();
  // Only where the machine wrote since the last run can an instruction the
  // guard must stop at have come or gone.
  bool exits_changed = false;
  // `|=` does not short-circuit, so every range is rescanned even after one has changed the exits.
  // The list may be forgotten only after this loop has walked it.
  for (const Memory::Range& written : memory_.Written()) exits_changed |= guard_.Rescan(written.begin, written.end);
  memory_.ForgetWritten();
  if (exits_changed) SetExits();
  // UINT64_MAX equals no guest address, so the result has no meaning here; only the dropping
  // counts.
  DropStaleExits(UINT64_MAX);
  // The hooks count down the caller's variable directly. The pointer is valid only until Run
  // clears it again.
  budget_ = &budget;
  stopped_ = false;
  failure_ = nullptr;
  event_ = {};
  const uint16_t ip = Read16(uc_, UC_X86_REG_IP);
  // No address ends the run by itself: the hooks decide.
  // Unicorn takes the linear address and sets IP to it less CS * 16.
  const uint32_t begin = (uint32_t{Read16(uc_, UC_X86_REG_CS)} << 4) + ip;
  uc_err error = uc_emu_start(uc_, begin, UINT64_MAX, 0, 0);
  // An end without error or Stop is a HLT or an exit address. If the exit was stale, its
  // translation is now gone and the run resumes at the same place; otherwise the loop leaves the
  // case to the code below.
  while (error == UC_ERR_OK && !stopped_ && !failure_) {
    const uint64_t at = FarAddress{Read16(uc_, UC_X86_REG_CS), Read16(uc_, UC_X86_REG_IP)}.Linear();
    if (!DropStaleExits(at)) break;
    error = uc_emu_start(uc_, at, UINT64_MAX, 0, 0);
  }
  // The last instruction may have written to the ROM with no OnCode after it to undo that. This
  // comes before the rethrow so that the ROM is restored on that path too.
  UndoRomWrites();
  budget_ = nullptr;
  if (failure_) std::rethrow_exception(failure_);
  // A stop before an instruction knows its address better than IP does:
  // Unicorn may leave the linear address there.
  if (stopped_ && !failure_ && event_.at.segment == Read16(uc_, UC_X86_REG_CS)) Write16(uc_, UC_X86_REG_IP, event_.at.offset);
  const FarAddress now{Read16(uc_, UC_X86_REG_CS), Read16(uc_, UC_X86_REG_IP)};
  if (stopped_) return event_;
  if (error == UC_ERR_INSN_INVALID) return {GuestStop::InvalidOpcode, now};
  // A clean end at an address the guard still lists is an instruction it had to stop at, reported
  // like one Unicorn refused. This must be tested before the HLT case, which also ends without
  // error.
  if (error == UC_ERR_OK && guard_.IsExit(now.Linear())) return {GuestStop::InvalidOpcode, now};
  if (error != UC_ERR_OK) return {GuestStop::MemoryFault, now};
  // Unicorn ends the run by itself only at a HLT, with IP past it.
  const FarAddress halt{now.segment, static_cast<uint16_t>(now.offset - 1)};
  if (memory_.Read(Wrap(halt.Linear())) == Halt) return {GuestStop::Halted, halt};
  return {GuestStop::Halted, now};
}

// The first stop wins: a later call leaves event_ with the earliest cause and address.
void GuestCpu::Stop(GuestStop stop, FarAddress at) {
  if (stopped_) return;
  stopped_ = true;
  event_ = {stop, at};
  uc_emu_stop(uc_);
}

// Enters a handler as INT does. For INT 10h the entry is at 40h: IP comes from 40h and CS from
// 42h. The pushed FLAGS are the old ones, so IRET brings IF and TF back, while the engine goes on
// with both cleared.
void GuestCpu::Vector(uint8_t number) {
  GuestState state = Save();
  Push(state, state.regs.flags);
  Push(state, state.cs);
  Push(state, state.ip);
  const uint32_t entry = uint32_t{number} * 4;
  const uint32_t flags = (state.regs.flags & ~TrapAndInterrupt) | 0x0002u;
  Write16(uc_, UC_X86_REG_SP, state.sp);
  uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags);
  Write16(uc_, UC_X86_REG_CS, memory_.ReadWord(entry + 2));
  Write16(uc_, UC_X86_REG_IP, memory_.ReadWord(entry));
}

void GuestCpu::OnInterrupt(uc_struct*, uint32_t number, void* self) {
  auto& cpu = *static_cast<GuestCpu*>(self);
  try {
    cpu.Vector(static_cast<uint8_t>(number));
  } catch (...) {
    // An exception must not unwind through Unicorn's C frames. The Halted event is a mere filler,
    // since Run rethrows before it looks at the event.
    cpu.failure_ = std::current_exception();
    cpu.Stop(GuestStop::Halted, {});
  }
}

// The ROM is read-only memory: a write there is let through the emulator
// (which stops at a refused write) and undone before the next instruction,
// so the code goes on and the ROM keeps its bytes, as on a PC.
bool GuestCpu::OnRomWrite(uc_struct*, int, uint64_t address, int size, int64_t, void* self) {
  auto& cpu = *static_cast<GuestCpu*>(self);
  for (uint64_t at = address; at < address + static_cast<uint64_t>(size); ++at) {
    const auto linear = static_cast<uint32_t>(at);
    if (!InRom(linear)) continue;
    // Only the first old value counts. If a byte goes from 55h to 66h to 77h before the undo,
    // recording 66h as well would put the wrong byte back.
    const bool kept = std::any_of(cpu.rom_undo_.begin(), cpu.rom_undo_.end(),
                                  [&](const RomByte& byte) { return byte.linear == linear; });
    if (!kept) cpu.rom_undo_.push_back({linear, cpu.memory_.Bytes()[linear]});
  }
  return true;
}

void GuestCpu::UndoRomWrites() {
  for (const RomByte& byte : rom_undo_) memory_.Bytes()[byte.linear] = byte.value;
  rom_undo_.clear();
}

// Runs before each instruction, and the order of the checks matters. Services come before the ROM
// test, as their addresses need not be marked as code. The budget comes last, so an instruction
// stopped for another reason costs nothing.
void GuestCpu::OnCode(uc_struct* uc, uint64_t address, uint32_t, void* self) {
  auto& cpu = *static_cast<GuestCpu*>(self);
  if (!cpu.rom_undo_.empty()) cpu.UndoRomWrites();
  const auto linear = static_cast<uint32_t>(address);
  // IP is not kept up to date inside a translated block; CS is.
  const auto here = [&] {
    const uint16_t cs = Read16(uc, UC_X86_REG_CS);
    return FarAddress{cs, static_cast<uint16_t>(linear - (uint32_t{cs} << 4))};
  };
  // The table is a quick filter by linear address. F000:1234 and F123:0004 both form F1234h, so
  // is_callback_ decides on the exact pair.
  if (linear < LinearSpan && cpu.service_at_[linear]) {
    const FarAddress at = here();
    if (cpu.is_callback_(at)) {
      cpu.Stop(GuestStop::Callback, at);
      return;
    }
  }
  if (InRom(linear) && !cpu.rom_code_[linear - RomStart]) {
    cpu.Stop(linear == ResetAddress ? GuestStop::Reboot : GuestStop::Unassigned, here());
    return;
  }
  if (!cpu.watched_.empty()) {
    const FarAddress at = here();
    for (uint16_t segment : cpu.watched_) {
      if (at.segment == segment) {
        cpu.Stop(GuestStop::Watched, at);
        return;
      }
    }
  }
  cpu.memory_.MarkCode(linear);
  // With a budget of 1 the first instruction runs and the second stops here, not yet executed, so
  // a later Run can continue at it.
  if (*cpu.budget_ == 0) {
    cpu.Stop(GuestStop::BudgetSpent, here());
    return;
  }
  --*cpu.budget_;
}

// False tells Unicorn that nobody handled the instruction; the run then ends with
// UC_ERR_INSN_INVALID, which Run reports as InvalidOpcode.
bool GuestCpu::OnInvalid(uc_struct*, void*) { return false; }

uint32_t GuestCpu::OnIn(uc_struct*, uint32_t port, int size, void* self) {
  auto& cpu = *static_cast<GuestCpu*>(self);
  try {
    const auto at = static_cast<uint16_t>(port);
    if (size == 1) return cpu.ports_.InByte(at);
    if (size == 2) return cpu.ports_.InWord(at);
    // A doubleword is two word reads: from port 300h, the low half comes from 300h and the high
    // half from 302h.
    return cpu.ports_.InWord(at) | (uint32_t{cpu.ports_.InWord(static_cast<uint16_t>(at + 2))} << 16);
  } catch (...) {
    cpu.failure_ = std::current_exception();
    cpu.Stop(GuestStop::Halted, {});
    return 0xFFFFFFFF;
  }
}

void GuestCpu::OnOut(uc_struct*, uint32_t port, int size, uint32_t value, void* self) {
  auto& cpu = *static_cast<GuestCpu*>(self);
  try {
    const auto at = static_cast<uint16_t>(port);
    if (size == 1) {
      cpu.ports_.OutByte(at, static_cast<uint8_t>(value));
    } else {
      // A doubleword goes out low half first: 12345678h to port 300h writes 5678h there, then
      // 1234h to 302h.
      cpu.ports_.OutWord(at, static_cast<uint16_t>(value));
      if (size == 4) cpu.ports_.OutWord(static_cast<uint16_t>(at + 2), static_cast<uint16_t>(value >> 16));
    }
  } catch (...) {
    cpu.failure_ = std::current_exception();
    cpu.Stop(GuestStop::Halted, {});
  }
}

void GuestCpu::OnWrite(uc_struct*, int, uint64_t address, int size, int64_t value, void* self) {
  auto& cpu = *static_cast<GuestCpu*>(self);
  cpu.memory_.NoteGuestWrite(static_cast<uint32_t>(address), static_cast<size_t>(size));
  // The hook fires before the bytes reach memory, so the guard is given the value to come. Exits
  // that became stale are left to Run, which drops their translations once the engine has stopped.
  if (cpu.guard_.Writing(static_cast<uint32_t>(address), size, static_cast<uint64_t>(value))) cpu.SetExits();
}

uint64_t GuestCpu::OnWindowRead(uc_struct*, uint64_t offset, unsigned size, void* self) {
  auto& cpu = *static_cast<GuestCpu*>(self);
  uint64_t value = 0;
  // Goes byte by byte, lowest address in the lowest bits: 34h followed by 12h reads as 1234h. The
  // mask wraps an access at offset FFFFh round to 0, and the limit of 8 keeps the shift within 64
  // bits.
  for (unsigned i = 0; i < size && i < 8; ++i) {
    const auto linear = static_cast<uint32_t>(VgaWindowStart + ((offset + i) & 0xFFFF));
    value |= uint64_t{cpu.memory_.ReadWindow(linear)} << (8 * i);
  }
  return value;
}

void GuestCpu::OnWindowWrite(uc_struct*, uint64_t offset, unsigned size, uint64_t value, void* self) {
  auto& cpu = *static_cast<GuestCpu*>(self);
  for (unsigned i = 0; i < size && i < 8; ++i) {
    const auto linear = static_cast<uint32_t>(VgaWindowStart + ((offset + i) & 0xFFFF));
    cpu.memory_.WriteWindow(linear, static_cast<uint8_t>(value >> (8 * i)));
  }
}

}  // namespace zv::pc
