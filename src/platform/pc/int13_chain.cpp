#include "platform/pc/int13_chain.h"

#include <fstream>
#include <stdexcept>

#include "platform/pc/int13_hook_code.h"

namespace zv::pc {
namespace {

constexpr uint8_t Int13Vector = 0x13;
constexpr uint8_t ReadSectors = 0x02;
constexpr uint8_t FirstHardDisk = 0x80;
constexpr uint32_t SegmentBytes = 0x10000;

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

StealthSectors StealthSectors::Read(const machine::MachineConfig& config) {
  StealthSectors sectors;
  sectors.rom_mbr = LoadSector(config.bios.stealth_mbr, "[bios] stealth-mbr");
  for (const auto& settings : config.int13_hooks) {
    sectors.hooks.push_back({LoadSector(settings.stealth_mbr, "[[int13-hook]] stealth-mbr"),
                             LoadSector(settings.stealth_boot, "[[int13-hook]] stealth-boot")});
  }
  return sectors;
}

Int13Chain::Int13Chain(Cpu& cpu, Memory& memory, BiosDisk& disk, const machine::MachineConfig& config,
                       const StealthSectors& sectors)
    : cpu_(cpu), memory_(memory), disk_(disk), entry_(config.bios.entry), rom_mbr_(sectors.rom_mbr) {
  for (size_t i = 0; i < config.int13_hooks.size() && i < sectors.hooks.size(); ++i) {
    hooks_.push_back({config.int13_hooks[i], sectors.hooks[i].mbr, sectors.hooks[i].boot});
  }
}

void Int13Chain::InstallRomEntry() {
  cpu_.Place(entry_, RomEntrySteps, [this](Registers& regs) { RunRomEntry(regs); });
  cpu_.SetVector(Int13Vector, entry_);
}

void Int13Chain::CheckPlace(size_t index, FarAddress at, size_t size, std::vector<Span>& taken) const {
  const std::string key = "[[int13-hook]] #" + std::to_string(index + 1) + " address";
  const std::string what = "its " + std::to_string(size) + " bytes of code at " + AddressText(at);
  if (at.offset + size > SegmentBytes) throw std::runtime_error(key + ": " + what + " run past the end of the segment");
  const Span span{Wrap(at.Linear()), static_cast<uint32_t>(Wrap(at.Linear()) + size)};
  if (span.begin < VgaWindowEnd && span.end > VgaWindowStart) {
    throw std::runtime_error(key + ": " + what + " lie in the adapter's window, where no code runs");
  }
  for (const Span& other : taken) {
    if (span.begin < other.end && other.begin < span.end) {
      throw std::runtime_error(key + ": " + what + " lie over the ROM's disk entry or another hook");
    }
  }
  taken.push_back(span);
}

// Placed innermost first: each hook's code holds the address of the one it
// hands on to.
void Int13Chain::InstallHooks() {
  std::vector<Span> taken = {{Wrap(entry_.Linear()), Wrap(entry_.Linear()) + RomEntrySteps}};
  FarAddress next = cpu_.Vector(Int13Vector);
  for (size_t i = hooks_.size(); i-- > 0;) {
    const Hook& hook = hooks_[i];
    const FarAddress at = hook.settings.address;
    const std::vector<uint8_t> code = Int13HookCode(
        {at.offset, next, hook.settings.steps, hook.settings.trap, hook.mbr, hook.boot});
    CheckPlace(i, at, code.size(), taken);
    // Load reaches the ROM too, where the bytes are code only once marked.
    memory_.Load(Wrap(at.Linear()), code);
    cpu_.MarkRomCode(at, static_cast<uint32_t>(code.size()));
    next = at;
  }
  cpu_.SetVector(Int13Vector, next);
}

void Int13Chain::RunRomEntry(Registers& regs) {
  const DiskRequest request = DiskRequest::From(regs);
  disk_.Service(regs);
  if (!rom_mbr_ || request.function != ReadSectors || request.drive != FirstHardDisk || regs.Carry()) return;
  if (request.cylinder == 0 && request.head == 0 && request.sector == 1) memory_.WriteBlock(request.buffer, *rom_mbr_);
}

}  // namespace zv::pc
