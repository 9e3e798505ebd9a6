// A user's disk image examined for a new machine, through the same disk
// layer the machine will read it with, so that every container format the
// virtual PC reads can be brought along.
#pragma once

#include <filesystem>

#include "platform/machine/user_disk.h"

namespace zv::frontend {

// Throws MachineError naming the image when it cannot be opened, is in a
// format the virtual PC does not read, or holds no FAT file system.
machine::UserDisk ExamineUserDiskFile(const std::filesystem::path& image);

}  // namespace zv::frontend
