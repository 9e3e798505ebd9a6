// machine.toml: any bytes. LoadMachine either gives a configuration or
// refuses the folder with a MachineError that names the key; nothing else
// may leave it. A configuration whose files all lie in the machine folder
// then powers a PC on (refusal there is the launcher's exit 66 too) and
// runs one automatic pass on it, headless, with no keys.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_machine.h"
#include "platform/machine/load_machine.h"

namespace {

namespace fs = std::filesystem;

bool Inside(const fs::path& folder, const fs::path& path) {
  std::error_code error;
  const fs::path real = fs::weakly_canonical(path, error);
  if (error) return false;
  const auto [folder_end, path_at] = std::mismatch(folder.begin(), folder.end(), real.begin(), real.end());
  return folder_end == folder.end();
}

// A fuzzed machine.toml may map a drive or an image to any host path; the
// program writes to its drives and disks, so only a machine that keeps to
// its own folder is run.
bool KeepsToFolder(const zv::machine::MachineConfig& config) {
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(config.folder, error);
  if (error) return false;
  std::vector<fs::path> paths;
  for (const auto& drive : config.drives) paths.push_back(drive.host_folder);
  for (const auto& disk : config.disks) {
    if (!disk.image.empty()) paths.push_back(disk.image);
  }
  if (config.bios.rom) paths.push_back(*config.bios.rom);
  if (config.bios.stealth_mbr) paths.push_back(*config.bios.stealth_mbr);
  for (const auto& hook : config.int13_hooks) {
    if (hook.stealth_mbr) paths.push_back(*hook.stealth_mbr);
    if (hook.stealth_boot) paths.push_back(*hook.stealth_boot);
  }
  for (const auto& block : config.memory) paths.push_back(block.file);
  for (const fs::path& path : paths) {
    if (!Inside(folder, path)) return false;
  }
  return true;
}

zv::fuzz::FuzzMachine& TomlMachine() {
  static zv::fuzz::FuzzMachine machine;
  static const bool prepared = [] {
    // Files for the keys that name one: a ROM, a sector, a memory block.
    machine.Put(machine.folder() / "rom.bin", std::vector<uint8_t>(65536, 0xCB));
    machine.Put(machine.folder() / "mbr.sec", std::vector<uint8_t>(512, 0x33));
    machine.Put(machine.folder() / "umb.bin", std::vector<uint8_t>(100, 0x90));
    machine.Keep();
    return true;
  }();
  (void)prepared;
  return machine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::fuzz::FuzzMachine& machine = TomlMachine();
  machine.Reset();
  machine.Put(machine.folder() / "machine.toml", std::span(data, size));
  zv::machine::MachineConfig config;
  try {
    config = zv::machine::LoadMachine(machine.folder());
  } catch (const zv::machine::MachineError&) {
    return 0;
  }
  if (!KeepsToFolder(config)) return 0;
  machine.Run(config, "A NF", "");
  machine.CheckNothingOutside();
  return 0;
}
