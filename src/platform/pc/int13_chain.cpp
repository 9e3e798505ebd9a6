#include "platform/pc/int13_chain.h"

#include <fstream>
#include <stdexcept>

namespace zv::pc {
namespace {

constexpr uint8_t Int13Vector = 0x13;
constexpr uint8_t ReadSectors = 0x02;
constexpr uint8_t FirstHardDisk = 0x80;

// The first 512 bytes of the file; a shorter file leaves zeros behind.
std::optional<std::array<uint8_t, SectorBytes>> LoadSector(const std::optional<std::filesystem::path>& file,
                                                          const char* key) {
  if (!file || file->empty()) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) throw std::runtime_error(std::string(key) + ": cannot read " + file->string());
  std::array<uint8_t, SectorBytes> sector{};
  in.read(reinterpret_cast<char*>(sector.data()), sector.size());
  return sector;
}

}  // namespace

Int13Chain::Int13Chain(Cpu& cpu, Memory& memory, BiosDisk& disk, const machine::MachineConfig& config)
    : cpu_(cpu), memory_(memory), disk_(disk), entry_(config.bios.entry) {
  rom_mbr_ = LoadSector(config.bios.stealth_mbr, "[bios] stealth-mbr");
  for (const auto& settings : config.int13_hooks) {
    Hook hook{settings, LoadSector(settings.stealth_mbr, "[[int13-hook]] stealth-mbr"),
              LoadSector(settings.stealth_boot, "[[int13-hook]] stealth-boot")};
    hooks_.push_back(std::move(hook));
  }
}

FarAddress Int13Chain::Head() const { return hooks_.empty() ? entry_ : hooks_.front().settings.address; }

void Int13Chain::Install() {
  cpu_.Place(entry_, RomEntrySteps, [this](Registers& regs) { RunRomEntry(regs); });
  // Placed innermost first, so that of two hooks at one address the outer
  // one is found.
  for (size_t i = hooks_.size(); i-- > 0;) {
    cpu_.Place(hooks_[i].settings.address, hooks_[i].settings.steps, [this, i](Registers& regs) { RunHook(i, regs); });
  }
  cpu_.SetVector(Int13Vector, Head());
}

// A hook keeps the address of the next handler and jumps there; the jump is
// made to the element itself, not looked up by address, so hooks that share
// an address, or one that sits on the ROM entry, still form a chain.
void Int13Chain::Enter(size_t index, Registers& regs) {
  const bool rom = index >= hooks_.size();
  const FarAddress at = rom ? entry_ : hooks_[index].settings.address;
  const uint16_t steps = rom ? RomEntrySteps : hooks_[index].settings.steps;
  for (uint16_t step = 0; step < steps; ++step) cpu_.Execute({at.segment, static_cast<uint16_t>(at.offset + step)}, regs);
  if (rom) {
    RunRomEntry(regs);
  } else {
    RunHook(index, regs);
  }
}

void Int13Chain::RunHook(size_t index, Registers& regs) {
  const Hook& hook = hooks_[index];
  const DiskRequest request = DiskRequest::From(regs);
  switch (hook.settings.trap) {
    case machine::HookTrap::Follow:
      Enter(index + 1, regs);
      break;
    case machine::HookTrap::Clear:
      regs.flags &= static_cast<uint16_t>(~FlagTrap);
      Enter(index + 1, regs);
      break;
    case machine::HookTrap::Int: {
      // INT: TF and IF are off in the next handler and come back after it.
      constexpr uint16_t TrapAndInterrupt = FlagTrap | FlagInterrupt;
      const uint16_t pushed = regs.flags;
      regs.flags &= static_cast<uint16_t>(~TrapAndInterrupt);
      Enter(index + 1, regs);
      regs.flags = static_cast<uint16_t>((regs.flags & ~TrapAndInterrupt) | (pushed & TrapAndInterrupt));
      break;
    }
  }
  Disguise(request, regs, hook.mbr, hook.boot);
}

void Int13Chain::RunRomEntry(Registers& regs) {
  const DiskRequest request = DiskRequest::From(regs);
  disk_.Service(regs);
  Disguise(request, regs, rom_mbr_, std::nullopt);
}

void Int13Chain::Disguise(const DiskRequest& request, const Registers& result, const std::optional<Sector>& mbr,
                          const std::optional<Sector>& boot) {
  if (request.function != ReadSectors || request.drive != FirstHardDisk || result.Carry()) return;
  if (request.cylinder != 0 || request.sector != 1) return;
  const std::optional<Sector>* sector = request.head == 0 ? &mbr : request.head == 1 ? &boot : nullptr;
  if (sector && *sector) memory_.WriteBlock(request.buffer, **sector);
}

}  // namespace zv::pc
