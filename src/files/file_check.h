// The check of the protected files against the file table, run by the
// "Check files" step of a control pass. It leaves the list of changed files
// behind for the results review.
#pragma once

#include "shell/program.h"

namespace zv::files {

void CheckFiles(Program& program);

}  // namespace zv::files
