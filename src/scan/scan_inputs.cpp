/*
 * Turns each path into calls of `emit`: files and block devices go out as they are, folders are
 * opened and their entries take the same route, and what cannot be scanned goes out with an error
 * text, so one bad path does not end the walk. Walk and WalkFolder call each other and share the
 * stack of open folders, which stops link loops.
 */
#include "scan/scan_inputs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace zv::scan {
namespace {

using FolderId = std::pair<dev_t, ino_t>;

class Walker {
 public:
  explicit Walker(const std::function<void(ScanInput)>& emit) : emit_(emit) {}

  void Walk(const std::string& path) {
    struct stat info {};
    // Links are followed: a collection is often a tree of links to disks.
    if (::stat(path.c_str(), &info) != 0) {
      // Saved before the message is built, since allocating may change errno.
      const int error = errno;
      emit_({path, error == ELOOP ? "links that loop" : std::string("cannot open: ") + std::strerror(error)});
      return;
    }
    if (S_ISDIR(info.st_mode)) {
      WalkFolder(path, {info.st_dev, info.st_ino});
    } else if (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)) {
      emit_({path, {}});
    } else {
      emit_({path, "not a file or a block device"});
    }
  }

 private:
  void WalkFolder(const std::string& path, FolderId id) {
    // Device and inode identify a folder whatever name a link gives it. Only ancestors are
    // compared, so a folder linked twice side by side is walked twice.
    if (std::find(open_.begin(), open_.end(), id) != open_.end()) {
      emit_({path, "links that loop: the folder contains itself"});
      return;
    }
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) {
      emit_({path, std::string("cannot open the folder: ") + std::strerror(errno)});
      return;
    }
    // The entry's type from the folder saves a stat for each plain file,
    // which is most of a collection.
    std::vector<std::pair<std::string, unsigned char>> entries;
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") entries.emplace_back(name, entry->d_type);
    }
    ::closedir(folder);
    std::sort(entries.begin(), entries.end());
    open_.push_back(id);
    const std::string prefix = path.ends_with('/') ? path : path + '/';
    for (const auto& [name, type] : entries) {
      // Links, folders and DT_UNKNOWN, which some file systems report, need Walk's stat.
      if (type == DT_REG) {
        emit_({prefix + name, {}});
      } else {
        Walk(prefix + name);
      }
    }
    open_.pop_back();
  }

  const std::function<void(ScanInput)>& emit_;
  std::vector<FolderId> open_;  // the folders being walked, outermost first
};

}  // namespace

void WalkInputs(std::span<const std::string> paths, std::istream& list, const std::function<void(ScanInput)>& emit) {
  Walker walker(emit);
  for (const std::string& path : paths) {
    if (path != "-") {
      walker.Walk(path);
      continue;
    }
    std::string line;
    while (std::getline(list, line)) {
      // Lists with CRLF line ends would otherwise leave a carriage return in the path.
      if (line.ends_with('\r')) line.pop_back();
      if (!line.empty()) walker.Walk(line);
    }
  }
}

}  // namespace zv::scan
