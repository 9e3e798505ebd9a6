// Disk images with FAT file systems made the way a user's tools make them:
// a partition table written here, the file systems by mkfs.fat, files put
// in and read back by mtools, and fsck.fat to judge the result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/fat/sector_device.h"

namespace zv::testing {

struct PartitionSpec {
  uint8_t type = 0x06;
  uint32_t first_sector = 63;  // logical ones: from the disk's start too
  uint32_t sectors = 0;
  bool logical = false;        // inside one extended partition (type 05h) after the primaries
};

// A zero-filled image of `sectors` with an MBR listing `partitions`; the
// logical ones get an extended partition around them and one EBR each,
// in the sector in front of each.
void MakePartitionedDisk(const std::filesystem::path& image, uint64_t sectors, const std::vector<PartitionSpec>& partitions);

// mkfs.fat on the partition at `first_sector` (0 with `sectors` = the whole
// image for a diskette). `options` go to mkfs.fat before the image name.
void FormatFat(const std::filesystem::path& image, uint64_t first_sector, uint64_t sectors, int fat_bits,
               const std::string& options = "");

// An mtools command ("mcopy", "mdir", ...) on the file system at
// `first_sector`; `arguments` use "::" for its root. Its output; throws
// when it fails.
std::string Mtools(const std::string& command, const std::filesystem::path& image, uint64_t first_sector,
                   const std::string& arguments);
// Puts a host file with `content` at `dos_path` ("::DIR/NAME.EXT").
void PutFile(const std::filesystem::path& image, uint64_t first_sector, const std::string& dos_path,
             const std::string& content);
std::string GetFile(const std::filesystem::path& image, uint64_t first_sector, const std::string& dos_path);

// fsck.fat -n on the partition (copied out first); its exit code, and its
// report in `report`.
int CheckFat(const std::filesystem::path& image, uint64_t first_sector, uint64_t sectors, std::string* report = nullptr);

// A shell command's exit code and standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);
std::string Quote(const std::string& text);

// Sectors of an image file, read and written in place; every write is
// noted, so that tests can see where and whether anything was written.
class ImageDevice : public fat::SectorDevice {
 public:
  explicit ImageDevice(const std::filesystem::path& image);
  ~ImageDevice() override;
  bool ReadSectors(uint64_t lba, std::span<uint8_t> into) override;
  bool WriteSectors(uint64_t lba, std::span<const uint8_t> from) override;

  const std::vector<uint64_t>& Written() const { return written_; }
  void ForgetWrites() { written_.clear(); }
  size_t Reads() const { return reads_; }

 private:
  int fd_ = -1;
  std::vector<uint64_t> written_;
  size_t reads_ = 0;
};

}  // namespace zv::testing
