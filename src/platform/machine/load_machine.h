// Reading a machine folder: machine.toml (absent = every default), checked
// against the folder's files before the virtual PC is built from it.
#pragma once

#include <filesystem>

#include "platform/machine/machine_config.h"
#include "platform/machine/machine_error.h"

namespace zv::machine {

// Throws MachineError for anything the PC could not run on: a file that
// does not parse, a key it does not know, a value of the wrong type or out
// of range, a file it names that is missing or of the wrong size.
//
// Tables that are absent get the defaults; an array that is present
// replaces the default list ([[disk]] entries replace both default disks,
// [drives] replaces C:). A [[disk]] entry without `drive` is 0x80; without
// `image` it is disks/hdd.img for 0x80, disks/floppy.img for 0x00, and
// disks/hddN.img or disks/floppyN.img for the others. IDE position
// defaults: 0x80 primary master, 0x81 primary slave, others none.
// A diskette (drive below 0x80) takes its geometry from the image size.
MachineConfig LoadMachine(const std::filesystem::path& folder);

}  // namespace zv::machine
