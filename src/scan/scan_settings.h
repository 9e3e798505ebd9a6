// What a scan can use beside the bases: the boot stage and the readers of
// container formats, as far as this build has them.
#pragma once

#include "scan/scan_command.h"
#include "scan/scan_target.h"

namespace zv::scan {

// Who reads the disk inside a container: the scan itself (what it leaves
// aside goes to qemu-nbd), or qemu-nbd for every image, which the tests
// compare it with.
enum class ContainerReading { Ours, QemuNbd };

// The boot stage keeps its machines between images and is not to be
// shared: each job makes settings of its own.
ScanSettings MakeScanSettings(const ScanOptions& options, ContainerReading reading = ContainerReading::Ours);

}  // namespace zv::scan
