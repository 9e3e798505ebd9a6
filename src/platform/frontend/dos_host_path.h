// Where a DOS path of the machine lies on the host, for the launcher's own
// look at the files the program leaves (its log, its list of changed files).
// Names are matched without regard to case, as DOS sees them.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/machine/machine_config.h"

namespace zv::frontend {

// `dos_path` is absolute ("C:\ZV\VI98.LOG"); nothing when its drive is not
// mapped or a folder on the way is missing. The last name need not exist.
std::optional<std::filesystem::path> HostPathOf(const machine::MachineConfig& config, std::string_view dos_path);

// The folder part of a DOS path, with its backslash: "C:\ZV\" of "C:\ZV\ZV.EXE".
std::string DosFolderOf(std::string_view dos_path);

}  // namespace zv::frontend
