// The check of the diskette in drive A:, the last step of a control pass
// when drive A: is not skipped. Called with the cursor just after the
// step's "[ ]".
#pragma once

#include <cstdint>
#include <optional>

#include "files/diskette_formats.h"
#include "files/files_part.h"

namespace zv::files {

// Reads the diskette's boot sector (a second time only when the first
// look recognises nothing), warns and logs when it carries a known virus,
// and on the user's Ok writes the standard boot sector of the diskette's
// own format over it. FloppyBoot is all zeros afterwards.
void CheckDriveA(FilesPart& program);

// Int 13h function 08h for a diskette drive; nothing when the BIOS fails
// the call.
std::optional<DisketteGeometry> DisketteDriveGeometry(FilesPart& program, uint8_t drive);

}  // namespace zv::files
