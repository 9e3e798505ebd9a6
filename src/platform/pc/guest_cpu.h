// The real processor: guest x86 code in 16-bit real mode, run by Unicorn
// over the machine's own memory. It does what an 8086 does around the
// instructions: every INT, exception and single-step trap is vectored
// through the table at 0000:0000 (FLAGS, CS, IP pushed; IF and TF
// cleared), IN and OUT reach the machine's ports. A C++ service is known
// by its address alone, so the ROM and memory keep the bytes they have:
// when the code is about to run an instruction there, the run stops so
// that the service can be called from outside the emulator (it may itself
// run guest code); the caller returns from it as IRET would.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "lowlevel/platform.h"
#include "platform/pc/memory.h"
#include "platform/pc/translation_guard.h"

struct uc_struct;

namespace zv::pc {

class PortBus {
 public:
  virtual ~PortBus() = default;
  virtual uint8_t InByte(uint16_t port) = 0;
  virtual uint16_t InWord(uint16_t port) = 0;
  virtual void OutByte(uint16_t port, uint8_t value) = 0;
  virtual void OutWord(uint16_t port, uint16_t value) = 0;
};

// The registers the program's door does not carry.
struct GuestState {
  Registers regs;
  uint16_t cs = 0, ip = 0, ss = 0, sp = 0;
};

enum class GuestStop {
  Callback,       // about to enter the service at `at`
  Unassigned,     // about to run ROM bytes that are no code of the machine's
  Reboot,         // a jump to the processor's reset address, FFFF:0000
  Halted,         // HLT
  InvalidOpcode,  // an instruction the processor does not know
  MemoryFault,    // code fetched from the adapter's window, or outside memory
  BudgetSpent,    // ran out of instructions
  Watched,        // about to run code in one of the watched segments
};

struct GuestEvent {
  GuestStop stop = GuestStop::Halted;
  FarAddress at;  // the service's address, or CS:IP where the code stopped
};

std::string DescribeStop(const GuestEvent& event);
// SSSS:OOOO in hexadecimal, for messages.
std::string AddressText(FarAddress at);

class GuestCpu {
 public:
  using IsCallback = std::function<bool(FarAddress)>;

  // Linear addresses as the processor forms them: up to 10FFEFh.
  static constexpr uint32_t LinearSpan = AddressSpaceSize + 0x10000;

  // Throws std::runtime_error when the emulator cannot be set up.
  GuestCpu(Memory& memory, PortBus& ports, IsCallback is_callback);
  ~GuestCpu();
  GuestCpu(const GuestCpu&) = delete;
  GuestCpu& operator=(const GuestCpu&) = delete;

  void Load(const GuestState& state);
  GuestState Save() const;

  // Runs from the loaded state until an event; `budget` counts down the
  // instructions run. An exception of a port or the adapter's window is
  // rethrown here, after the emulator has stopped.
  GuestEvent Run(uint64_t& budget);

  // A service's address (the run stops there when the exact CS:IP is one
  // `is_callback` knows), and ROM bytes that are real code.
  void MarkService(uint32_t linear) {
    if (linear < LinearSpan) service_at_[linear] = true;
  }
  void MarkRomCode(uint32_t linear, uint32_t size);
  bool IsRomCode(uint32_t linear) const { return InRom(linear) && rom_code_[linear - RomStart]; }

  // Stops before any instruction run with CS one of these; empty: none.
  void WatchSegments(std::span<const uint16_t> segments) { watched_.assign(segments.begin(), segments.end()); }

  // Pushes a word on the guest stack, as the processor would.
  void Push(GuestState& state, uint16_t value);
  uint16_t Pop(GuestState& state);

 private:
  static void OnInterrupt(uc_struct* uc, uint32_t number, void* self);
  static void OnCode(uc_struct* uc, uint64_t address, uint32_t size, void* self);
  static bool OnInvalid(uc_struct* uc, void* self);
  static bool OnRomWrite(uc_struct* uc, int type, uint64_t address, int size, int64_t value, void* self);
  static uint32_t OnIn(uc_struct* uc, uint32_t port, int size, void* self);
  static void OnOut(uc_struct* uc, uint32_t port, int size, uint32_t value, void* self);
  static void OnWrite(uc_struct* uc, int type, uint64_t address, int size, int64_t value, void* self);
  static uint64_t OnWindowRead(uc_struct* uc, uint64_t offset, unsigned size, void* self);
  static void OnWindowWrite(uc_struct* uc, uint64_t offset, unsigned size, uint64_t value, void* self);

  void Vector(uint8_t number);
  void Stop(GuestStop stop, FarAddress at);
  void FlushStaleCode();
  void UndoRomWrites();
  void SetExits();
  bool DropStaleExits(uint64_t stopped_at);

  Memory& memory_;
  PortBus& ports_;
  IsCallback is_callback_;
  std::vector<bool> service_at_;
  std::vector<bool> rom_code_;
  std::vector<uint16_t> watched_;
  // ROM bytes a guest write reached, as they were: put back before the
  // next instruction.
  struct RomByte {
    uint32_t linear;
    uint8_t value;
  };
  std::vector<RomByte> rom_undo_;
  TranslationGuard guard_;
  uc_struct* uc_ = nullptr;
  uint64_t* budget_ = nullptr;
  bool stopped_ = false;
  GuestEvent event_;
  std::exception_ptr failure_;
};

}  // namespace zv::pc
