#include "shell/startup_checks.h"

namespace zv::shell {

// Until the checks are written the program takes itself to be in plain DOS
// and finds nothing to warn about.
void DetectOs(Program&) {}

void StartupChecks(Program&) {}

}  // namespace zv::shell
