// What the machine does before DOS, as a BIOS does it: the boot sector of
// the first drive in the boot order that has one goes to 0000:7C00 and runs
// with DL = the drive, on the real processor with the BIOS services a boot
// program uses. The stage ends when the code hands over to a DOS it loaded
// (a jump into segment 0060h or 0070h, where IO.SYS, IBMBIO.COM and other
// kernels are loaded), waits for a key, calls int 18h or 19h, halts, goes
// wrong, or runs out of its instruction budget. Memory, vectors and the
// screen stay as the boot left them.
#pragma once

#include <cstdint>
#include <string>

#include "lowlevel/platform.h"
#include "platform/machine/machine_config.h"
#include "platform/pc/bios_disk.h"
#include "platform/pc/cpu.h"
#include "platform/pc/memory.h"

namespace zv::pc {

enum class BootEnd {
  Off,            // machine.toml switched the boot off
  NoBootSector,   // no drive of the order holds one (55AAh at its end)
  HandedOver,     // jumped to the loaded system
  KeyWait,        // asked int 16h for a key ("Non-system disk ...")
  Bootstrap,      // called int 19h
  NoSystem,       // called int 18h: no bootable system
  Returned,       // returned from the boot sector
  Halted,
  InvalidOpcode,
  MemoryFault,    // fetched code from the adapter's window or outside memory
  Reboot,
  BudgetSpent,
};

struct BootReport {
  BootEnd end = BootEnd::Off;
  uint8_t drive = 0;  // the drive that booted
  FarAddress at;      // where the code was when the stage ended
  // One line: "booted from 80h: waits for a key at 0000:7C52".
  std::string Describe() const;
};

// The end's name for reports: "key-wait", "handed-over", ...
std::string BootEndName(BootEnd end);

// Thrown by a service to end the boot stage there (a key wait, int 19h).
struct BootStageEnd {
  BootEnd end;
  FarAddress at;
};

inline constexpr FarAddress BootSectorAddress{0x0000, 0x7C00};

// What a DOS asks the BIOS as it loads, after a boot that ran: the
// equipment (int 11h), the memory size (int 12h), a reset of the boot drive
// and a read of its first sector into DOS's disk buffer (int 13h). Code the
// boot left on the vectors sees each call; some boot viruses hook int 13h
// only at the first. Each call may run `budget` instructions (the boot's);
// one that does not come back is let go: the program meets the same vector
// and says so.
void AskBiosAsDosLoads(Cpu& cpu, const BootReport& boot, uint64_t budget);

class BootStage {
 public:
  BootStage(Cpu& cpu, Memory& memory, BiosDisk& disk, const machine::BootSettings& settings);

  BootReport Run();
  // While it runs, the keyboard and bootstrap services end it.
  bool Running() const { return running_; }

 private:
  bool LoadBootSector(uint8_t drive);

  Cpu& cpu_;
  Memory& memory_;
  BiosDisk& disk_;
  const machine::BootSettings& settings_;
  bool running_ = false;
};

}  // namespace zv::pc
