#include "scan/scan_settings.h"

namespace zv::scan {

// The virtual PC cannot run a boot sector's code yet, so there is no boot
// stage and --no-boot changes nothing.
ScanSettings MakeScanSettings(const ScanOptions&) { return {}; }

}  // namespace zv::scan
