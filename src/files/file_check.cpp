// Nothing is checked yet: no file table is read and no list of changed
// files is left behind, so the review finds no changes.
#include "files/file_check.h"

namespace zv::files {

void CheckFiles(Program&) {}

}  // namespace zv::files
