// A DOS path as a program passes it, taken apart: which drive, and the
// cleaned 8.3 components from that drive's root.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/dos/dos_errors.h"

namespace zv::pc::dos {

inline constexpr int DriveLetters = 26;

struct DosPath {
  int drive = 2;                        // 0 = A:
  std::vector<std::string> components;  // from the root, upper case; empty = the root
  bool ends_in_separator = false;       // "C:\ZV\": names a folder, never a file

  // "C:\ZV\ZV.EXE".
  std::string Text() const;
};

using CurrentDirectories = std::array<std::vector<std::string>, DriveLetters>;

// Reads `text` the way DOS does: an optional drive letter, then an absolute
// path or one relative to that drive's current directory; both slashes
// separate; "." stays and ".." goes up, never above the root. The last
// component may hold wildcards when `pattern_last`. A bad component gives
// FileNotFound when it is the last one and PathNotFound otherwise.
DosResult<DosPath> ParseDosPath(std::string_view text, int current_drive, const CurrentDirectories& current,
                                bool pattern_last);
// The same into `path`, whose components' room is used again: a check
// that names file after file parses without allocating. On an error
// `path` holds nothing of use.
DosError ParseDosPathInto(std::string_view text, int current_drive, const CurrentDirectories& current,
                          bool pattern_last, DosPath& path);

}  // namespace zv::pc::dos
