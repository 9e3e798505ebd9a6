// From the paths on the command line to the images to scan, in an order
// that depends only on the paths and the folders' contents: folders are
// walked depth first with their entries sorted by name, and `-` stands for
// the paths in a list read from standard input, one a line.
#pragma once

#include <functional>
#include <istream>
#include <span>
#include <string>

namespace zv::scan {

struct ScanInput {
  std::string path;
  // Set when the path cannot be scanned at all (missing, a loop of links,
  // a pipe): the scan records it and goes on.
  std::string error;
};

// Calls `emit` for each input, one at a time, as the walk finds them; the
// walk keeps no more than one folder's entries at once.
void WalkInputs(std::span<const std::string> paths, std::istream& list, const std::function<void(ScanInput)>& emit);

}  // namespace zv::scan
