// The images inside a .zip or .7z archive, read with libarchive, member by
// member. Archives are told by their content, like the images themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "scan/image_bytes.h"

namespace zv::scan {

enum class ArchiveFormat { None, Zip, SevenZip };

ArchiveFormat DetectArchive(std::span<const uint8_t> head);

// How many bytes unpacking may still produce, shared by an archive and
// every archive inside it: an archive bomb (a few KB that unpack to
// petabytes, mostly through archives within archives) runs out of it
// instead of filling the temporary folder and taking hours.
class UnpackBudget {
 public:
  explicit UnpackBudget(uint64_t bytes) : limit_(bytes), left_(bytes) {}
  // False, taking nothing, when fewer than `bytes` are left.
  bool Take(uint64_t bytes) {
    if (bytes > left_) return false;
    left_ -= bytes;
    return true;
  }
  uint64_t Limit() const { return limit_; }

 private:
  uint64_t limit_;
  uint64_t left_;
};

struct ArchiveMember {
  std::string name;
  std::unique_ptr<ImageBytes> bytes;  // null when it could not be unpacked
  std::string error;                  // then: why
};

// Calls `visit` for every regular file in the archive, in the archive's
// order. A damaged archive gives one last member with the error and no
// name when the damage is not inside a member. The archive's bytes are
// only read.
void ReadArchiveMembers(const ImageBytes& archive, UnpackBudget& budget,
                        const std::function<void(ArchiveMember)>& visit);

}  // namespace zv::scan
