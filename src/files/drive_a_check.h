// The check of the diskette in drive A:, the last step of a control pass
// when drive A: is not skipped. Called with the cursor just after the
// step's "[ ]".
#pragma once

#include "shell/program.h"

namespace zv::files {

void CheckDriveA(Program& program);

}  // namespace zv::files
