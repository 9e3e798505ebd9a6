// One reader a table of machine.toml; LoadMachine calls them in order and
// then the checks that need more than one table.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "platform/machine/machine_config.h"
#include "platform/machine/toml_reader.h"

namespace zv::machine {

struct MachineToml {
  std::filesystem::path file;    // machine.toml, for messages
  std::filesystem::path folder;  // what relative paths start from
  const toml::table& root;
};

// [name]; an empty table when it is absent.
TomlReader TableReader(const MachineToml& toml, std::string_view name);

// The tables of [[name]], each one's reader naming it "[[name]] #n";
// empty when absent.
std::vector<TomlReader> ArrayTableReaders(const MachineToml& toml, std::string_view name);

// "0x80", as a message shows a drive number.
std::string DriveNumberText(unsigned drive);

DosSettings ReadDos(const MachineToml& toml);
std::vector<DriveMapping> ReadDrives(const MachineToml& toml);
BiosSettings ReadBios(const MachineToml& toml);
BootSettings ReadBoot(const MachineToml& toml);
std::vector<DiskSettings> ReadDisks(const MachineToml& toml);
std::vector<Int13Hook> ReadInt13Hooks(const MachineToml& toml);
std::vector<MemoryBlock> ReadMemory(const MachineToml& toml);
ClockSettings ReadClock(const MachineToml& toml);

// Keys that are right alone but wrong together: DOS paths on drives that
// are not mapped, a PSP above the end of memory, disks sharing a number or
// an IDE position.
void CheckAcrossTables(const MachineToml& toml, const MachineConfig& config);

}  // namespace zv::machine
