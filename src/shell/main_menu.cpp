#include "shell/main_menu.h"

#include "shell/exit_routines.h"

namespace zv::shell {

// A stand-in until the pull-down menu is built: the start-up screen stays
// up until a key, and then the program leaves as Exit would.
void RunMainMenu(Program& program) {
  program.LastKey = program.kit.ReadKey();
  ExitProgram(program, 255);
}

}  // namespace zv::shell
