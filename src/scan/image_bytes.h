// The bytes of one image as the scan reads them: a file opened read-only,
// a member unpacked from an archive, or the disk inside a container. The
// scan never writes; none of these can.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zv::scan {

class ImageBytes {
 public:
  virtual ~ImageBytes() = default;
  virtual uint64_t Size() const = 0;
  // False when the range runs past the end or the host fails.
  virtual bool ReadAt(uint64_t offset, std::span<uint8_t> into) const = 0;
};

// A regular file or a block device, opened read-only. Nothing and `error`
// set (a sentence for the record) when it cannot be opened.
std::unique_ptr<ImageBytes> OpenFileBytes(const std::filesystem::path& path, std::string& error);

std::unique_ptr<ImageBytes> MemoryBytes(std::vector<uint8_t> bytes);

// An unlinked temporary file that a large archive member is unpacked into,
// so that memory stays flat whatever the archive holds.
class SpillFile {
 public:
  SpillFile();
  ~SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;
  bool Append(std::span<const uint8_t> bytes);
  // The written bytes as an image; the file is handed over.
  std::unique_ptr<ImageBytes> Finish();
  bool Ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace zv::scan
