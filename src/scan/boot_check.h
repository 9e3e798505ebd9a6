// The boot stage of the scan: the image booted on a virtual PC whose disk
// keeps every write in memory, then the machine read as the program reads
// it: the interrupt 13h vector, the memory size at 0040:0013, and the MBR
// (or the boot sector) and the boot record read through interrupt 13h
// against the same sectors read from the disk.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "scan/image_bytes.h"
#include "scan/image_report.h"

namespace zv::scan {

// One job's machines: a virtual PC for each kind of drive the images need
// (a diskette format, a hard disk's geometry), made once and put back to
// its power-on state before each image, so that every boot starts where
// any other would and leaves nothing for the next. Making a machine costs
// many times what booting on one does.
class ImageBooter {
 public:
  ImageBooter();
  ~ImageBooter();
  ImageBooter(const ImageBooter&) = delete;
  ImageBooter& operator=(const ImageBooter&) = delete;

  // Nothing when the image has nothing to boot (no boot sector). Throws
  // nothing: code that goes wrong is recorded in the finding.
  std::optional<BootFinding> Boot(const ImageBytes& disk, const ImageReport& report);

  // Machines made so far, for tests.
  std::size_t MachinesMade() const { return made_; }

 private:
  struct Machine;
  std::vector<std::unique_ptr<Machine>> machines_;  // the one used last first
  std::size_t made_ = 0;
};

}  // namespace zv::scan
