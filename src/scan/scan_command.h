// `zelvanic --scan [--json] [--jobs N] [--no-boot] PATH...`: a verdict for
// every disk image in a collection, using the program's own bases. No
// machine folder is involved and nothing scanned is ever written to.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace zv::scan {

// Exit statuses, as virus scanners give them; a command line that cannot be
// followed gives the launcher's 64.
inline constexpr int ScanNothingFound = 0;
inline constexpr int ScanSomethingFound = 1;
inline constexpr int ScanUnreadable = 2;
inline constexpr int ScanBadOptions = 64;

struct ScanOptions {
  bool json = false;
  unsigned jobs = 0;  // 0: one a core
  bool boot = true;
  std::vector<std::string> paths;
};

class ScanOptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The words after --scan.
ScanOptions ParseScanOptions(std::span<const std::string> args);

struct ScanHost {
  std::istream& in;   // the list of paths that `-` reads
  std::ostream& out;  // the lines or records
  std::ostream& err;  // messages, and the progress line
  bool progress = false;  // standard error is a terminal
};

// The words after --scan; returns the exit status.
int RunScanCommand(std::span<const std::string> args, const ScanHost& host);

}  // namespace zv::scan
