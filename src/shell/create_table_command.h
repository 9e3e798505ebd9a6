// The menu command "Create table" (Setup, command 31): a new system table from
// the disk as it is now, after asking when one is there already.
#pragma once

#include "shell/program.h"

namespace zv::shell {

void CreateTableCommand(Program& program);

// The success test after a creation: the table is there as a file and a
// search that sees hidden files finds it with a size other than 0.
bool SystemTableCreated(Program& program);

}  // namespace zv::shell
