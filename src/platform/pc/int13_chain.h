// What sits on the int 13h vector: the [[int13-hook]] residents, outermost
// first, and at the end the ROM's disk entry ([bios] entry). Each hook runs
// its modelled instructions in its own segment, then hands the call on the
// way its `trap` says; a stealth hook answers reads of the master boot
// record or of the boot record with its own sector. The ROM entry runs a
// few instructions of its own before the disk work; with [bios]
// stealth-mbr it too answers the MBR with that sector, so only the IDE
// ports still see what is on the disk.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "lowlevel/platform.h"
#include "platform/machine/machine_config.h"
#include "platform/pc/bios_disk.h"
#include "platform/pc/cpu.h"
#include "platform/pc/memory.h"

namespace zv::pc {

// Instructions the ROM executes at entry, entry+1, ... before the work.
inline constexpr uint16_t RomEntrySteps = 4;

class Int13Chain {
 public:
  // Throws std::runtime_error naming the key when a stealth sector file
  // cannot be read.
  Int13Chain(Cpu& cpu, Memory& memory, BiosDisk& disk, const machine::MachineConfig& config);

  // Places the ROM entry and the hooks and points vector 13h at the chain.
  void Install();

  FarAddress Entry() const { return entry_; }
  FarAddress Head() const;

 private:
  using Sector = std::array<uint8_t, SectorBytes>;
  struct Hook {
    machine::Int13Hook settings;
    std::optional<Sector> mbr;
    std::optional<Sector> boot;
  };

  // Runs hook `index`, or the ROM entry for index = number of hooks, from
  // its first modelled instruction.
  void Enter(size_t index, Registers& regs);
  void RunHook(size_t index, Registers& regs);
  void RunRomEntry(Registers& regs);
  // After a successful read of the MBR or the boot record, puts `sector`
  // in the caller's buffer over what the disk gave.
  void Disguise(const DiskRequest& request, const Registers& result, const std::optional<Sector>& mbr,
                const std::optional<Sector>& boot);

  Cpu& cpu_;
  Memory& memory_;
  BiosDisk& disk_;
  FarAddress entry_;
  std::optional<Sector> rom_mbr_;
  std::vector<Hook> hooks_;
};

}  // namespace zv::pc
