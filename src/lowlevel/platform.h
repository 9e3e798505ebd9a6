// The one door from the program to the machine it runs on.
//
// The program is written as the DOS program it is: it calls software
// interrupts with registers, far-calls into the ROM, reads and writes the
// real-mode address space and talks to ports. Everything it does to the
// machine goes through `Platform`; the virtual PC is its only implementation
// today, a real-DOS build could provide another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace zv {

// Bits of the 8086 flags word that the program reads or sets.
inline constexpr uint16_t FlagCarry = 0x0001;
inline constexpr uint16_t FlagZero = 0x0040;
inline constexpr uint16_t FlagTrap = 0x0100;
inline constexpr uint16_t FlagInterrupt = 0x0200;

// A real-mode far address. Segment FFFFh with offsets from 0010h reaches the
// high memory area above 1 MiB.
struct FarAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;

  constexpr uint32_t Linear() const { return (uint32_t{segment} << 4) + offset; }
  friend constexpr bool operator==(FarAddress, FarAddress) = default;
};

// The processor's register file as a software interrupt or a far call sees
// it. Byte halves are read and written through the accessors so that AX, AL
// and AH always agree.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0;
  uint16_t ds = 0, es = 0;
  uint16_t flags = 0;

  static constexpr uint8_t Low(uint16_t w) { return static_cast<uint8_t>(w & 0xFF); }
  static constexpr uint8_t High(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
  static constexpr uint16_t WithLow(uint16_t w, uint8_t b) { return static_cast<uint16_t>((w & 0xFF00) | b); }
  static constexpr uint16_t WithHigh(uint16_t w, uint8_t b) { return static_cast<uint16_t>((w & 0x00FF) | (b << 8)); }

  constexpr uint8_t al() const { return Low(ax); }
  constexpr uint8_t ah() const { return High(ax); }
  constexpr uint8_t bl() const { return Low(bx); }
  constexpr uint8_t bh() const { return High(bx); }
  constexpr uint8_t cl() const { return Low(cx); }
  constexpr uint8_t ch() const { return High(cx); }
  constexpr uint8_t dl() const { return Low(dx); }
  constexpr uint8_t dh() const { return High(dx); }
  constexpr void set_al(uint8_t v) { ax = WithLow(ax, v); }
  constexpr void set_ah(uint8_t v) { ax = WithHigh(ax, v); }
  constexpr void set_bl(uint8_t v) { bx = WithLow(bx, v); }
  constexpr void set_bh(uint8_t v) { bx = WithHigh(bx, v); }
  constexpr void set_cl(uint8_t v) { cx = WithLow(cx, v); }
  constexpr void set_ch(uint8_t v) { cx = WithHigh(cx, v); }
  constexpr void set_dl(uint8_t v) { dx = WithLow(dx, v); }
  constexpr void set_dh(uint8_t v) { dx = WithHigh(dx, v); }

  constexpr bool Carry() const { return (flags & FlagCarry) != 0; }
  constexpr void SetCarry(bool on) { flags = on ? (flags | FlagCarry) : (flags & ~FlagCarry); }
};

// What a handler of the program's own sees when the processor enters it:
// the interrupted CS:IP and the flags word as pushed on the stack. Changing
// `flags` changes what the IRET restores (the trace clears the trap flag
// this way). `regs` are the live registers; a handler that must preserve
// them leaves them alone.
struct InterruptFrame {
  uint16_t ip = 0;
  uint16_t cs = 0;
  uint16_t flags = 0;
  Registers& regs;
};

using ProgramHandler = std::function<void(InterruptFrame&)>;

// Ends the run from inside the machine: a headless key script used up while
// the program waits for a key, or the user interrupting the run. The program
// never catches it; the launcher turns it into its own exit code.
class MachineHalt : public std::exception {
 public:
  enum class Reason { InputExhausted, Interrupted };
  explicit MachineHalt(Reason reason) : reason_(reason) {}
  Reason reason() const { return reason_; }
  const char* what() const noexcept override {
    return reason_ == Reason::InputExhausted ? "key script used up while the program waits for a key"
                                             : "interrupted";
  }

 private:
  Reason reason_;
};

// The machine's reset button was pressed (a key script's `reset`, the
// terminal's reset key): whatever the program was doing stops where it is.
// The program never catches it; the launcher starts the machine again from
// its disks and runs the program anew.
class MachineReset : public std::exception {
 public:
  const char* what() const noexcept override { return "the machine was reset"; }
};

// Ends the run from inside the program: its exit routines, and the DOS
// terminate calls (int 20h, int 21h AH=00h and 4Ch) of the machine, throw
// it. It unwinds to the launcher, which returns `code` as the exit status.
class ProgramEnd : public std::exception {
 public:
  explicit ProgramEnd(int code) : code_(code) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return "program ended"; }

 private:
  int code_;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // INT n: pushes the flags, clears the trap and interrupt flags and enters
  // the handler the vector table holds for `vector`.
  virtual void Interrupt(uint8_t vector, Registers& regs) = 0;

  // PUSHF then CALL FAR `target`, the way an interrupt handler is entered
  // without the INT instruction: regs.flags is the flags word pushed and the
  // one in force inside, so a set trap flag stays set in every handler of
  // the chain. The handler returns with the address and the flags removed.
  virtual void CallFarWithFlags(FarAddress target, Registers& regs) = 0;

  // CLI / STI.
  virtual void DisableInterrupts() = 0;
  virtual void EnableInterrupts() = 0;

  // Makes a routine of the program's own callable by the processor and
  // returns the far address a vector must hold to reach it. Writing that
  // address into the vector table is the program's business.
  virtual FarAddress InstallProgramHandler(ProgramHandler handler) = 0;

  // IN / OUT. A 16-bit OUT to an index/data pair (3C4h, 3CEh) writes the
  // index from the low byte and the data from the high byte.
  virtual uint8_t InByte(uint16_t port) = 0;
  virtual uint16_t InWord(uint16_t port) = 0;
  virtual void OutByte(uint16_t port, uint8_t value) = 0;
  virtual void OutWord(uint16_t port, uint16_t value) = 0;

  // The real-mode address space (1 MiB; segment:offset wraps as on an 8086
  // with the A20 line off, except that video memory follows the VGA's
  // mapping).
  virtual uint8_t ReadByte(FarAddress at) = 0;
  virtual void WriteByte(FarAddress at, uint8_t value) = 0;
  virtual void ReadBlock(FarAddress at, std::span<uint8_t> into) = 0;
  virtual void WriteBlock(FarAddress at, std::span<const uint8_t> from) = 0;
  // `text` and a zero byte after it, the ASCIIZ name a DOS call reads,
  // which a machine that holds the same name there already may answer with
  // a comparison. The name and its zero lie within the segment of `at`.
  virtual void WriteAsciiz(FarAddress at, std::string_view text) {
    WriteBlock(at, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    WriteByte({at.segment, static_cast<uint16_t>(at.offset + text.size())}, 0);
  }
  uint16_t ReadWord(FarAddress at) {
    return static_cast<uint16_t>(ReadByte(at) | (ReadByte({at.segment, static_cast<uint16_t>(at.offset + 1)}) << 8));
  }
  void WriteWord(FarAddress at, uint16_t value) {
    WriteByte(at, static_cast<uint8_t>(value & 0xFF));
    WriteByte({at.segment, static_cast<uint16_t>(at.offset + 1)}, static_cast<uint8_t>(value >> 8));
  }

  // The program's own 64 KiB data segment in conventional memory, where the
  // buffers live that DOS and BIOS calls point at (DS:DX, ES:BX, ES:BP).
  virtual uint16_t ProgramDataSegment() const = 0;

  // Between these the program puts back something of the user's (a file's
  // attributes, a file it holds open): no call stops for an interrupt or
  // the reset button, which both act at the first call after the last
  // EndCleanup. Use CleanupScope.
  virtual void BeginCleanup() {}
  virtual void EndCleanup() {}
};

// A cleanup's calls into the machine, which must go through to leave the
// user's things as they were.
class CleanupScope {
 public:
  explicit CleanupScope(Platform& platform) : platform_(platform) { platform_.BeginCleanup(); }
  ~CleanupScope() { platform_.EndCleanup(); }
  CleanupScope(const CleanupScope&) = delete;
  CleanupScope& operator=(const CleanupScope&) = delete;

 private:
  Platform& platform_;
};

}  // namespace zv
