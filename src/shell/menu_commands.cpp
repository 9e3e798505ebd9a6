#include "shell/menu_commands.h"

#include "control/control_run.h"
#include "control/results_review.h"
#include "ui/disk_info_screen.h"
#include "run/configuration.h"
#include "shell/create_table_command.h"
#include "ui/information_screens.h"
#include "ui/message_dialog.h"

namespace zv::shell {
namespace {

void ShowDisks(Program& program) {
  program.DialogBodyProc = ui::WriteDiskInfoBody;
  ui::ShowDiskInfo(program);
  program.DialogBodyProc = ui::WriteDialogBody;
}

// A toggle is on the disk at once, but it only steers the next control
// pass; the lists it was chosen from are not worth reopening. Without a
// configuration file it steers this run's passes alone, and the user is
// told.
void SetToggle(Program& program, void (*set)(run::RunPart&, uint8_t), uint8_t value) {
  set(program, value);
  if (program.ConfigOnDisk) {
    run::SaveConfiguration(program);
  } else {
    ui::MessageDialog(program, "The configuration file is absent!", "The setting holds for this run only.",
                      " Setup ", ui::ButtonsOk, ui::ButtonOk, program.DefaultDialogFrame);
  }
  program.MenuPath.Clear();
}

}  // namespace

void RunMenuCommand(Program& program, uint32_t command) {
  switch (command) {
    case CommandTeam:
      ui::RunCreditsCommand(program);
      break;
    case CommandDisks:
      ShowDisks(program);
      break;
    case CommandAnalyzer:
      ui::ShowAnalyzerInfo(program);
      break;
    case CommandAuthor:
      ui::ShowAuthorInfo(program);
      break;
    case CommandControl:
      control::RunControl(program);
      control::ShowResults(program);
      break;
    case CommandCreateTable:
      CreateTableCommand(program);
      break;
    case CommandIdeYes:
      SetToggle(program, run::SetIdeToggle, 1);
      break;
    case CommandIdeNo:
      SetToggle(program, run::SetIdeToggle, 0);
      break;
    case CommandDriveAYes:
      SetToggle(program, run::SetDriveAToggle, 1);
      break;
    case CommandDriveANo:
      SetToggle(program, run::SetDriveAToggle, 0);
      break;
    case CommandLogYes:
      SetToggle(program, run::SetLogToggle, 1);
      break;
    case CommandLogNo:
      SetToggle(program, run::SetLogToggle, 0);
      break;
    default:
      break;
  }
}

}  // namespace zv::shell
