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

struct ArchiveMember {
  std::string name;
  std::unique_ptr<ImageBytes> bytes;  // null when it could not be unpacked
  std::string error;                  // then: why
};

// Calls `visit` for every regular file in the archive, in the archive's
// order. A damaged archive gives one last member with the error and no
// name when the damage is not inside a member. `path` is opened read-only.
void ReadArchiveMembers(const std::string& path, const std::function<void(ArchiveMember)>& visit);

}  // namespace zv::scan
