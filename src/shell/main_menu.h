// The main menu loop of menu mode.
#pragma once

#include "shell/program.h"

namespace zv::shell {

// Shows the menu and carries out the chosen commands until Exit; ends the
// run with 255.
void RunMainMenu(Program& program);

}  // namespace zv::shell
