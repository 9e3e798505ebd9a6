// Making a machine folder that is ready to run: the defaults of
// machine.toml, a hard disk and a diskette with clean system areas, and
// drive C: with the program's folder and some programs to protect.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/machine/machine_error.h"
#include "platform/machine/user_disk.h"

namespace zv::machine {

// Refuses (MachineError) a folder that exists and is not empty, and a font
// file that cannot be read or is not 4096 bytes. Without a font the program
// keeps the adapter's own. With `disk` (see ExamineUserDisk), the
// machine's first hard disk is that image, used in place, and its C: the
// image's FAT partition; the program lives on drive Z:, a host folder z/
// of the machine.
void MakeNewMachine(const std::filesystem::path& folder,
                    const std::optional<std::filesystem::path>& font_file,
                    const std::optional<UserDisk>& disk = std::nullopt);

}  // namespace zv::machine
