// [[int13-hook]] and [[memory]]: what sits in the machine's memory before
// the program starts.
#include "platform/machine/machine_keys.h"
#include "platform/machine/machine_tables.h"

namespace zv::machine {
namespace {

constexpr uintmax_t SectorFileBytes = 512;
constexpr uint32_t AddressSpaceBytes = 0x100000;  // the 1 MiB real mode reaches

// A missing address or steps keeps the value a fresh Int13Hook holds, and a missing trap means
// follow. The two stealth files are optional, but one that is named must be exactly 512 bytes.
Int13Hook ReadHook(const MachineToml& toml, const TomlReader& r) {
  r.RefuseUnknownKeys({"address", "steps", "trap", "stealth-mbr", "stealth-boot"});
  Int13Hook hook;
  hook.address = ReadAddress(r, "address", hook.address);
  hook.steps = static_cast<uint16_t>(r.IntegerInRange("steps", 1, 0xFFFF, hook.steps));
  constexpr HookTrap traps[] = {HookTrap::Follow, HookTrap::Clear, HookTrap::Int};
  // Choice gives a position in the list, so the names must stand in the same order as traps:
  // "clear" gives 1, which is HookTrap::Clear.
  hook.trap = traps[r.Choice("trap", {"follow", "clear", "int"}, 0)];
  hook.stealth_mbr = ReadSizedFile(r, "stealth-mbr", toml.folder, SectorFileBytes);
  hook.stealth_boot = ReadSizedFile(r, "stealth-boot", toml.folder, SectorFileBytes);
  return hook;
}

MemoryBlock ReadBlock(const MachineToml& toml, const TomlReader& r) {
  r.RefuseUnknownKeys({"address", "file"});
  // Checked first, because ReadAddress would otherwise quietly use the empty fallback address.
  if (!r.Has("address")) r.Fail("address", "missing: where do the bytes go?");
  if (!r.Has("file")) r.Fail("file", "missing: which bytes?");
  MemoryBlock block;
  block.address = ReadAddress(r, "address", {});
  const auto file = ReadPath(r, "file", toml.folder);
  // The key is known to be present here, so no path means its text was empty.
  if (!file) r.Fail("file", "needs a file name");
  block.file = *file;
  const std::uintmax_t size = RequireFile(r, "file", block.file);
  // The end may touch the limit but not pass it: 0x10000 bytes at linear 0xF0000 end at 0x100000
  // and are accepted, one byte more is refused.
  if (block.address.Linear() + size > AddressSpaceBytes) {
    r.Fail("file", block.file.string() + " is " + std::to_string(size) +
                       " bytes: placed there it would run past 1 MiB");
  }
  return block;
}

}  // namespace

std::vector<Int13Hook> ReadInt13Hooks(const MachineToml& toml) {
  std::vector<Int13Hook> hooks;
  for (const TomlReader& r : ArrayTableReaders(toml, "int13-hook")) hooks.push_back(ReadHook(toml, r));
  return hooks;
}

std::vector<MemoryBlock> ReadMemory(const MachineToml& toml) {
  std::vector<MemoryBlock> blocks;
  for (const TomlReader& r : ArrayTableReaders(toml, "memory")) blocks.push_back(ReadBlock(toml, r));
  return blocks;
}

}  // namespace zv::machine
