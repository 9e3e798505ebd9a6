// The DOS attributes of one host folder's entries (read-only, hidden, system,
// archive), kept beside them in a file whose name is no valid 8.3 name, so
// DOS never sees it. Entries with the default attributes have no line once
// the file is written whole; between two whole writes changes are appended,
// and the last line of a name is the one that counts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "platform/pc/dos/dos_names.h"

namespace zv::pc::dos {

class AttributeFile {
 public:
  static constexpr std::string_view FileName = ".zvattr";

  // What the file says of one name.
  struct Line {
    FcbName name;
    uint8_t attributes;
  };

  // The folder's file as it is on the host, one line a name in name order
  // (FcbBefore), the last of a name's lines counting; a missing, unreadable
  // or malformed file (or lines of it) count as no lines.
  static std::vector<Line> Read(const std::filesystem::path& folder);
  // The same for the folder open as `dir_fd`.
  static std::vector<Line> Read(int dir_fd);

  // Replaces the host file with `lines` (one a name, in name order) through
  // a temporary and a rename, so that a run that dies midway leaves the old
  // file or the new one; removes it when there are no lines. False when
  // the host refuses; no temporary is left then.
  static bool Write(const std::filesystem::path& folder, std::span<const Line> lines);

  // Appends one entry's line to the host file of the folder `dir_fd`: a
  // later line of a name counts over an earlier one, so that one change
  // costs one short write however big the folder is. The line is whole on
  // the host when this returns true; a refused or short write is cut away
  // again. The file is made when missing.
  static bool Append(int dir_fd, std::string_view dos_name, uint8_t attributes);
};

}  // namespace zv::pc::dos
