#include "shell/create_table_command.h"

#include <string>

#include "control/system_table.h"
#include "lowlevel/dos_runtime.h"
#include "run/data_file.h"
#include "run/log_file.h"
#include "ui/message_dialog.h"

namespace zv::shell {
namespace {

// Directories and volume labels of that name are no table.
constexpr uint8_t NotAFile = lowlevel::AttrDirectory | lowlevel::AttrVolumeId;
// Every kind of plain file: the table lives hidden between uses.
constexpr uint8_t AnyPlainFile = lowlevel::AttrReadOnly | lowlevel::AttrHidden | lowlevel::AttrSystem;

bool TableFileExists(Program& program) {
  uint16_t attributes = 0;
  return lowlevel::GetFileAttributes(program.platform, control::TablePath(program), attributes) == 0 &&
         (attributes & NotAFile) == 0;
}

// Creates the table and tells the user how it went; true when it is there.
bool CreateAndReport(Program& program) {
  control::CreateSystemTable(program);
  if (SystemTableCreated(program)) {
    ui::MessageDialog(program, "", " System table is successfully created! ", " Ok! ", ui::ButtonsOk, ui::ButtonNone,
                      program.DefaultDialogFrame);
    return true;
  }
  ui::MessageDialog(program, "", " Error of creation table! ", " Warning! ", ui::ButtonsOk, ui::ButtonNone,
                    program.DefaultDialogFrame);
  return false;
}

}  // namespace

bool SystemTableCreated(Program& program) {
  if (!TableFileExists(program)) return false;
  lowlevel::DirectorySearch search(program.platform);
  lowlevel::SearchRecord found;
  return search.FindFirst(control::TablePath(program), AnyPlainFile, found) == 0 && found.size != 0;
}

void CreateTableCommand(Program& program) {
  if (!TableFileExists(program)) {
    // A first table is no event worth a log line.
    CreateAndReport(program);
    return;
  }
  const uint8_t answer = ui::MessageDialog(program, "System table already exists!", "Create new ?", " ??? ",
                                           ui::ButtonsYesNo, ui::ButtonYes, program.DefaultDialogFrame);
  if (answer != ui::ButtonYes) return;

  // A read-only table is replaced as readily as it is loaded.
  run::DataFile(program.platform, control::TablePath(program)).Erase();
  if (CreateAndReport(program)) {
    run::WriteLog(program, "# The new system table is created");
  } else {
    run::WriteLog(program, "# Error of creation of the new table!");
  }
}

}  // namespace zv::shell
