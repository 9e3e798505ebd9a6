// For now only the step line of the load: the table is neither read nor
// written yet, so a control pass compares against whatever
// Program::SystemTable holds.
#include "control/system_table.h"

#include "control/step_line.h"

namespace zv::control {

void LoadSystemTable(Program& program) {
  program.kit.crt().TextColor(StepCaptionColour);
  BeginStep(program, " Load and check table           [ ]");
  MarkStep(program, Mark::Ok);
}

void CreateSystemTable(Program&) {}

void RewriteTableMbr(Program&) {}

}  // namespace zv::control
