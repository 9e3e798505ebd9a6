/*
 * Reads the words after --scan from left to right into a ScanOptions, throwing ScanOptionError at
 * the first one it cannot follow. Options and paths may be mixed until a bare `--`, after which
 * every word is a path.
 */
#include <charconv>

#include "scan/scan_command.h"

namespace zv::scan {
namespace {

unsigned ParseJobs(const std::string& text) {
  unsigned jobs = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, jobs);
  // from_chars stops at the first non-digit: "8x" parses as 8 but leaves `stop` short of `end`, so
  // it is refused.
  if (error != std::errc() || stop != end || jobs == 0 || jobs > 1024) {
    throw ScanOptionError("--jobs wants a number from 1 to 1024, not \"" + text + "\"");
  }
  return jobs;
}

}  // namespace

ScanOptions ParseScanOptions(std::span<const std::string> args) {
  ScanOptions options;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // A single dash does not make an option, so `-` lands among the paths.
    if (options_end || !word.starts_with("--")) {
      options.paths.push_back(word);
    } else if (word == "--") {
      options_end = true;
    } else if (word == "--json") {
      options.json = true;
    } else if (word == "--no-boot") {
      options.boot = false;
    } else if (word == "--jobs") {
      if (i + 1 == args.size()) throw ScanOptionError("--jobs wants a number");
      options.jobs = ParseJobs(args[++i]);
    } else if (word.starts_with("--jobs=")) {
      options.jobs = ParseJobs(word.substr(7));
    } else {
      throw ScanOptionError("unknown scan option " + word);
    }
  }
  if (options.paths.empty()) throw ScanOptionError("--scan wants at least one PATH (or - for a list on standard input)");
  return options;
}

}  // namespace zv::scan
