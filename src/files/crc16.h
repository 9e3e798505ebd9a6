// CRC-16 fingerprints of the protected files.
#pragma once

#include "shell/program.h"

namespace zv::files {

// Builds the table the fingerprint is computed with; once, at start-up.
void BuildCrcTable(Program& program);

}  // namespace zv::files
