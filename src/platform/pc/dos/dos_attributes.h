// The DOS attributes of one host folder's entries (read-only, hidden, system,
// archive), kept beside them in a file whose name is no valid 8.3 name, so
// DOS never sees it. Entries with the default attributes have no line once
// the file is written whole; between two whole writes changes are appended,
// and the last line of a name is the one that counts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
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

  // The file's text as it is on the host: empty for a missing, unreadable
  // or oversized file.
  class Text {
   public:
    // The attribute file of the folder open as `dir_fd`.
    static Text Read(int dir_fd);
    std::string_view View() const { return {bytes_.get(), size_}; }

   private:
    std::unique_ptr<char[]> bytes_;  // not cleared before the read
    size_t size_ = 0;
  };
  // The lines of `text`, one a name in name order (FcbBefore), the last of
  // a name's lines counting; malformed lines count as none.
  static std::vector<Line> Parse(std::string_view text);
  // The parts of the line of `text` that begins at `start`, which moves on
  // to the next one: the name as written (unchecked) and the attributes;
  // nullopt for a line not of the shape "NAME 07", the header among them.
  struct RawLine {
    std::string_view name;
    uint8_t attributes;
  };
  static std::optional<RawLine> Next(std::string_view text, size_t& start);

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
