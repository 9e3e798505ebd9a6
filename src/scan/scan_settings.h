// What a scan can use beside the bases: the boot stage and the readers of
// container formats, as far as this build has them.
#pragma once

#include "scan/scan_command.h"
#include "scan/scan_target.h"

namespace zv::scan {

ScanSettings MakeScanSettings(const ScanOptions& options);

}  // namespace zv::scan
