// LoadMachine: machine.toml from the folder, table by table.
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/machine/load_machine.h"
#include "platform/machine/machine_tables.h"
#include "platform/machine/value_parsers.h"

namespace zv::machine {
namespace {

// Far more than any machine needs; a bigger file is not a machine.toml.
constexpr std::uintmax_t MaxTomlBytes = 1 << 20;

// A table needs its name here as well as a reader in LoadMachine, otherwise RefuseUnknownTables
// turns the whole file down.
constexpr std::string_view KnownTables[] = {"dos",        "drives", "bios",  "disk",
                                            "int13-hook", "memory", "clock", "boot"};

std::filesystem::path MachineFolder(const std::filesystem::path& folder) {
  std::error_code error;
  // Normalising also settles "." and "..", and can leave a trailing slash: "." in /x becomes
  // "/x/", which the step below cuts to "/x".
  std::filesystem::path absolute = std::filesystem::absolute(folder, error).lexically_normal();
  if (error) throw MachineError(folder.string() + ": " + error.message());
  // A path ending in a slash has no filename. The root is left alone, since it ends in a slash by
  // nature.
  if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path()) {
    absolute = absolute.parent_path();  // "m/" names the same folder as "m"
  }
  if (!std::filesystem::is_directory(absolute, error)) {
    throw MachineError(absolute.string() + ": there is no machine folder here");
  }
  return absolute;
}

toml::table ParseToml(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) throw MachineError(file.string() + ": cannot be read: " + error.message());
  // Checked before reading, so an oversized file is not loaded into memory.
  if (size > MaxTomlBytes) throw MachineError(file.string() + ": too large for a machine description");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw MachineError(file.string() + ": cannot be read");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    return toml::parse(text, file.string());
  } catch (const toml::parse_error& e) {
    // Parser errors become MachineError, the same type the other failures here use, with the
    // position kept in the message.
    throw MachineError(file.string() + ": line " + std::to_string(e.source().begin.line) + ", column " +
                       std::to_string(e.source().begin.column) + ": " + std::string(e.description()));
  }
}

// Stops a misspelt name such as [drive] from being ignored, which would leave the user with
// defaults and no message. Only the name is tested here; "dos = 5" passes and is refused later by
// TableReader.
void RefuseUnknownTables(const MachineToml& toml) {
  for (const auto& [key, node] : toml.root) {
    bool known = false;
    for (std::string_view name : KnownTables) known = known || key.str() == name;
    if (known) continue;
    throw MachineError(toml.file.string() + ": unknown " + (node.is_table() ? "table [" + std::string(key.str()) + "]"
                                                                            : "key " + Quoted(key.str())));
  }
}

}  // namespace

MachineConfig LoadMachine(const std::filesystem::path& folder) {
  MachineConfig config;
  config.folder = MachineFolder(folder);
  const std::filesystem::path file = config.folder / "machine.toml";

  std::error_code error;
  // A folder without machine.toml is a valid machine: the empty root makes the readers fall back
  // to their defaults. MachineToml keeps only a reference to root, so root must be declared first
  // and outlive it.
  const toml::table root = std::filesystem::exists(file, error) ? ParseToml(file) : toml::table{};
  const MachineToml toml{file, config.folder, root};
  RefuseUnknownTables(toml);

  config.dos = ReadDos(toml);
  config.drives = ReadDrives(toml);
  config.bios = ReadBios(toml);
  config.disks = ReadDisks(toml);
  config.int13_hooks = ReadInt13Hooks(toml);
  config.memory = ReadMemory(toml);
  config.clock = ReadClock(toml);
  config.boot = ReadBoot(toml);
  // Runs last because it compares values from several tables, which must all be in config by then.
  // Any earlier failure throws, so a half-filled config never reaches the caller.
  CheckAcrossTables(toml, config);
  return config;
}

}  // namespace zv::machine
