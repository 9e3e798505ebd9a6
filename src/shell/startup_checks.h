// The start-up's look at its surroundings: the multitasking environment
// it refuses to run in, and the interrupt 13h handler DOS recorded against
// the BIOS entry the configuration keeps.
#pragma once

#include "shell/program.h"

namespace zv::shell {

// Sets OsType and OsVersion.
void DetectOs(Program& program);

// After the start-up screen: the debug report, the refusals and the
// interrupt 13h warning. May end the run.
void StartupChecks(Program& program);

}  // namespace zv::shell
