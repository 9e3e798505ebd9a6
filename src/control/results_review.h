// The review that follows a control pass: classifies and compares what the
// pass read, shows the results screen, logs the findings and asks its
// questions.
#pragma once

#include "shell/program.h"

namespace zv::control {

void ShowResults(Program& program);

}  // namespace zv::control
