/*
 * Builds the path of the per-user machine folder from environment variables read through a
 * passed-in lookup; it neither creates the folder nor checks that it exists.
 */
#include "platform/machine/default_machine_folder.h"

#include <cstdlib>

namespace zv::machine {

std::filesystem::path DefaultMachineFolder(const EnvironmentLookup& environment) {
  const char* data_home = environment("XDG_DATA_HOME");
  // The null test must come first, because the tests after it read the string.
  if (data_home != nullptr && *data_home != '\0' && std::filesystem::path(data_home).is_absolute()) {
    return std::filesystem::path(data_home) / "zelvanic" / "machine";
  }
  const char* home = environment("HOME");
  if (home == nullptr || *home == '\0') {
    throw MachineError("no default machine folder: neither XDG_DATA_HOME nor HOME is set");
  }
  return std::filesystem::path(home) / ".local" / "share" / "zelvanic" / "machine";
}

std::filesystem::path DefaultMachineFolder() {
  return DefaultMachineFolder([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace zv::machine
