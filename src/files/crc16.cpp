#include "files/crc16.h"

namespace zv::files {

// Nothing computes a fingerprint yet, so there is no table to build.
void BuildCrcTable(Program&) {}

}  // namespace zv::files
