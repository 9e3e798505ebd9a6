// A bare PC for testing boot code on its own: a real 8086 (Unicorn), one
// megabyte of memory with the vector table and the BIOS data area, disks
// held in memory, and just the BIOS services a boot program calls, each a
// stub at its own address in F000h so that code which hooks a vector and
// chains to the old one reaches the service as on a PC. It knows nothing
// of DOS or of the program; it stops where a boot stage ends.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zv::testing {

struct GuestRegisters {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
  uint16_t cs = 0, ip = 0, ds = 0, es = 0, ss = 0, flags = 0;
};

inline constexpr uint16_t CarryFlag = 0x0001;
inline constexpr uint16_t ZeroFlag = 0x0040;
inline constexpr uint16_t TrapFlag = 0x0100;
inline constexpr uint16_t InterruptFlag = 0x0200;

enum class StageEnd {
  ReachedAddress,  // one of the addresses the run was told to stop at
  WaitedForKey,    // int 16h AH=00h/10h with no key to give
  BootInterrupt,   // int 18h or 19h
  Halted,          // HLT
  Budget,          // the instruction budget ran out
  Fault,           // an invalid opcode, a fetch from nowhere, ...
};

struct Stop {
  StageEnd end = StageEnd::Fault;
  GuestRegisters registers;  // where it stopped (at the stub for a service)
  uint8_t interrupt = 0;     // for BootInterrupt
  uint64_t instructions = 0;
  std::string fault;
};

struct DiskRead {
  uint8_t drive = 0;
  uint32_t lba = 0;
  uint8_t count = 0;
  bool packet = false;  // through the extensions (AH=42h)
};

class BarePc {
 public:
  BarePc();
  ~BarePc();
  BarePc(const BarePc&) = delete;
  BarePc& operator=(const BarePc&) = delete;

  // A disk as BIOS drive `drive` (00h A:, 80h the first hard disk).
  void AddDisk(uint8_t drive, std::vector<uint8_t> image, uint16_t heads, uint16_t sectors_per_track);
  std::span<const uint8_t> Disk(uint8_t drive) const;
  // Whether int 13h AH=41h reports the extensions (it does by default).
  void SetDiskExtensions(bool present) { extensions_ = present; }

  // Reads sector 1 of cylinder 0, head 0 of `drive` to 0000:7C00 and runs
  // it with DL = drive until the stage ends or execution reaches one of
  // `stop_at` (linear addresses; the start itself does not count).
  Stop Boot(uint8_t drive, std::vector<uint32_t> stop_at = {});
  // Runs on from where the last stop left the processor.
  Stop Continue(std::vector<uint32_t> stop_at = {});
  // Calls interrupt `number` through the vector table, as INT does, from
  // the host: ReachedAddress with the registers it comes back with, or how
  // the call went wrong. Segment registers and SP left 0 get a stack and
  // DS = ES = 0.
  Stop CallInterrupt(uint8_t number, GuestRegisters in);
  // As a tracer calls a handler: PUSHF with `in.flags` (TF set, say) and a
  // far call of `target` (segment << 16 | offset), which keeps the flags.
  Stop CallFar(uint32_t target, GuestRegisters in);

  uint8_t ReadByte(uint32_t linear) const;
  uint16_t ReadWord(uint32_t linear) const;
  std::vector<uint8_t> ReadBytes(uint32_t linear, std::size_t size) const;
  void WriteBytes(uint32_t linear, std::span<const uint8_t> bytes);
  uint32_t Vector(uint8_t number) const;  // segment << 16 | offset

  // Everything written through int 10h AH=0Eh.
  const std::string& Teletype() const { return teletype_; }
  const std::vector<DiskRead>& Reads() const { return reads_; }
  // Where each single-step trap came from (segment << 16 | offset of the
  // next instruction), as interrupt 1 saw it.
  const std::vector<uint32_t>& Traps() const { return traps_; }
  int DiskWrites() const { return disk_writes_; }
  void SetBudget(uint64_t instructions) { budget_ = instructions; }

  // The services, called by the stubs; public for the hook in bare_pc.cpp.
  struct Engine;
  void Service(uint8_t number);

 private:
  struct DiskImage {
    std::vector<uint8_t> bytes;
    uint16_t heads = 0, sectors_per_track = 0;
  };

  Stop Run(std::vector<uint32_t> stop_at);
  void PrepareCall(GuestRegisters& in) const;
  void DiskService();
  uint8_t ReadSectors(uint8_t drive, uint32_t lba, uint8_t count, uint32_t to, bool packet);
  void StopStage(StageEnd end, uint8_t interrupt = 0);
  void SetReturnFlags(uint16_t set, uint16_t clear);

  std::unique_ptr<Engine> engine_;
  std::map<uint8_t, DiskImage> disks_;
  bool extensions_ = true;
  std::string teletype_;
  std::vector<DiskRead> reads_;
  std::vector<uint32_t> traps_;
  int disk_writes_ = 0;
  uint64_t budget_ = 2'000'000;
};

}  // namespace zv::testing
