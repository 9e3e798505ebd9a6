// The DOS attributes of one host folder's entries (read-only, hidden, system,
// archive), kept beside them in a file whose name is no valid 8.3 name, so
// DOS never sees it. Entries with the default attributes have no line once
// the file is written whole; between two whole writes changes are appended,
// and the last line of a name is the one that counts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zv::pc::dos {

class AttributeFile {
 public:
  static constexpr std::string_view FileName = ".zvattr";

  // The folder's file as it is on the host; a missing, unreadable or
  // malformed file (or lines of it) count as no entries.
  static AttributeFile Read(const std::filesystem::path& folder);
  // The same for the folder open as `dir_fd`.
  static AttributeFile Read(int dir_fd);

  std::optional<uint8_t> Find(std::string_view dos_name) const;
  void Set(const std::string& dos_name, uint8_t attributes);
  void Erase(std::string_view dos_name);
  bool Empty() const { return by_name_.empty(); }
  void KeepOnly(const std::function<bool(const std::string&)>& keep);

  // Replaces the host file through a temporary and a rename, so that a run
  // that dies midway leaves the old file or the new one; removes it when no
  // entry is left. False when the host refuses; no temporary is left then.
  bool Write(const std::filesystem::path& folder) const;

  // Appends one entry's line to the host file of the folder `dir_fd`: a
  // later line of a name counts over an earlier one, so that one change
  // costs one short write however big the folder is. The line is whole on
  // the host when this returns true; a refused or short write is cut away
  // again. The file is made when missing.
  static bool Append(int dir_fd, std::string_view dos_name, uint8_t attributes);

 private:
  static AttributeFile Parse(const std::string& text);
  // Looked up by hash: a check asks at every file. Written in name order,
  // so the file reads the same each time.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, uint8_t, NameHash, std::equal_to<>> by_name_;
};

}  // namespace zv::pc::dos
