// Where the launcher keeps the machine it uses when none is named.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/machine/machine_error.h"

namespace zv::machine {

// Looks up an environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// $XDG_DATA_HOME/zelvanic/machine, or ~/.local/share/zelvanic/machine when
// XDG_DATA_HOME is unset, empty or not absolute (the XDG rule: a relative
// value is ignored). MachineError when HOME is needed and not set.
std::filesystem::path DefaultMachineFolder(const EnvironmentLookup& environment);

// The same with the process's own environment.
std::filesystem::path DefaultMachineFolder();

}  // namespace zv::machine
