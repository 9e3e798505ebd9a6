// What a scan can use beside the bases: the boot stage and the readers of
// container formats, as far as this build has them.
#pragma once

#include "scan/scan_command.h"
#include "scan/scan_target.h"

namespace zv::scan {

// The boot stage keeps its machines between images and is not to be
// shared: each job makes settings of its own.
ScanSettings MakeScanSettings(const ScanOptions& options);

}  // namespace zv::scan
