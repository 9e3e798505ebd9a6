// What sits on the int 13h vector: the ROM's disk entry ([bios] entry),
// which a BIOS puts there, and the [[int13-hook]] residents over it,
// outermost first. Each hook is real code (int13_hook_code) placed at its
// address, so the processor runs it like any resident code the boot left:
// it hands the call on to the next hook, the innermost to whatever was on
// the vector when the hooks went in. The ROM entry runs a few instructions
// of its own before the disk work; with [bios] stealth-mbr it too answers
// the MBR with that sector, so only the IDE ports still see what is on the
// disk.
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

// The sectors machine.toml's stealth-mbr and stealth-boot keys name, read
// once at power-on: a reset builds the chain again from these.
struct StealthSectors {
  using Sector = std::array<uint8_t, SectorBytes>;
  struct Carried {
    std::optional<Sector> mbr;
    std::optional<Sector> boot;
  };
  std::optional<Sector> rom_mbr;
  std::vector<Carried> hooks;  // one for each [[int13-hook]]

  // Throws std::runtime_error naming the key when a file cannot be read.
  static StealthSectors Read(const machine::MachineConfig& config);
};

class Int13Chain {
 public:
  // `sectors` were read from `config`.
  Int13Chain(Cpu& cpu, Memory& memory, BiosDisk& disk, const machine::MachineConfig& config,
             const StealthSectors& sectors);

  // The ROM's disk entry, and vector 13h pointing at it, as at power-on.
  void InstallRomEntry();
  // The hooks' code at their addresses and vector 13h at the outermost.
  // Throws std::runtime_error naming the hook when its code would not fit
  // in its segment, would lie over another hook's or the ROM entry, or in
  // the adapter's window, where no code can run.
  void InstallHooks();

  FarAddress Entry() const { return entry_; }

 private:
  using Sector = std::array<uint8_t, SectorBytes>;
  struct Hook {
    machine::Int13Hook settings;
    std::optional<Sector> mbr;
    std::optional<Sector> boot;
  };
  struct Span {
    uint32_t begin, end;  // linear, end excluded
  };

  void RunRomEntry(Registers& regs);
  void CheckPlace(size_t index, FarAddress at, size_t size, std::vector<Span>& taken) const;

  Cpu& cpu_;
  Memory& memory_;
  BiosDisk& disk_;
  FarAddress entry_;
  std::optional<Sector> rom_mbr_;
  std::vector<Hook> hooks_;
};

}  // namespace zv::pc
