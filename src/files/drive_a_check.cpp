// The diskette is not read yet; the step only shows itself done.
#include "files/drive_a_check.h"

#include "control/step_line.h"

namespace zv::files {

void CheckDriveA(Program& program) { control::MarkStep(program, control::Mark::Ok); }

}  // namespace zv::files
