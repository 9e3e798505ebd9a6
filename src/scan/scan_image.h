// The look at one image's disk that needs no virtual PC: its kind, its
// system sectors and what the program's bases say of them.
#pragma once

#include "scan/image_bytes.h"
#include "scan/image_report.h"

namespace zv::scan {

// Fills kind, size, the findings and the verdict of `report` (whose path,
// member and container the caller has set, and sectors_per_track when the
// container records the geometry) from the disk's bytes.
void ScanDisk(const ImageBytes& disk, ImageReport& report);

}  // namespace zv::scan
