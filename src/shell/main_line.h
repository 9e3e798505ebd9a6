// The program's entry: one run on the machine it is given. It ends by
// throwing ProgramEnd (or the machine's MachineHalt); returning normally
// means exit code 0.
#pragma once

#include "lowlevel/platform.h"

namespace zv::shell {

void RunProgram(Platform& platform);

}  // namespace zv::shell
