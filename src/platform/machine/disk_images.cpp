// The two disk images of a new machine: formatted, empty, no system.
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/machine/diskette_formats.h"
#include "platform/machine/machine_error.h"
#include "platform/machine/new_machine_parts.h"

namespace zv::machine {
namespace {

constexpr uint8_t PartitionTypeFat16Small = 0x04;  // FAT16 below 32 MB
constexpr uint8_t PartitionTypeFat16 = 0x06;
constexpr uint32_t Fat12ClusterLimit = 4085;

// Directory entry fields.
constexpr std::size_t DirName = 0;          // 11
constexpr std::size_t DirAttribute = 11;
constexpr std::size_t DirTime = 22;         // 2
constexpr std::size_t DirDate = 24;         // 2
constexpr uint8_t AttributeVolumeLabel = 0x08;

// Every new machine is formatted at the same moment, so images are the same
// byte for byte: 31 May 1994, 10:00.
constexpr uint16_t FormatDate = ((1994 - 1980) << 9) | (5 << 5) | 31;
constexpr uint16_t FormatTime = 10 << 11;

class ImageWriter {
 public:
  ImageWriter(const std::filesystem::path& file, uint64_t size_bytes) : file_(file) {
    out_.open(file, std::ios::binary | std::ios::trunc);
    if (!out_) Fail();
    // A sparse file of the full size: the untouched sectors read as zeros.
    std::error_code error;
    std::filesystem::resize_file(file, size_bytes, error);
    if (error) Fail();
  }

  void Put(uint32_t lba, const Sector& sector) {
    out_.seekp(static_cast<std::streamoff>(lba) * SectorSize);
    out_.write(reinterpret_cast<const char*>(sector.data()), SectorSize);
    if (!out_) Fail();
  }

  void Close() {
    out_.close();
    if (!out_) Fail();
  }

 private:
  [[noreturn]] void Fail() const { throw MachineError(file_.string() + ": cannot be written"); }

  std::filesystem::path file_;
  std::ofstream out_;
};

// Boot sector, the head of each FAT (media byte, end of chain) and, when the
// volume has a label, its root directory entry.
void PutFatVolume(ImageWriter& image, uint32_t first_lba, const FatBootParameters& p,
                  bool label_in_root) {
  image.Put(first_lba, MakeFatBootSector(p));
  Sector fat{};
  const bool fat12 = p.ClusterCount() < Fat12ClusterLimit;
  PutByte(fat, 0, p.media);
  PutByte(fat, 1, 0xFF);
  PutByte(fat, 2, 0xFF);
  if (!fat12) PutByte(fat, 3, 0xFF);
  for (uint32_t copy = 0; copy < p.fat_count; ++copy) {
    image.Put(first_lba + p.reserved_sectors + copy * p.sectors_per_fat, fat);
  }
  if (label_in_root) {
    Sector root{};
    PutPadded(root, DirName, p.volume_label, 11);
    PutByte(root, DirAttribute, AttributeVolumeLabel);
    PutWord(root, DirTime, FormatTime);
    PutWord(root, DirDate, FormatDate);
    image.Put(first_lba + p.FirstRootSector(), root);
  }
}

}  // namespace

void WriteHardDiskImage(const std::filesystem::path& file, const DiskGeometry& geometry) {
  PartitionEntry partition;
  partition.active = true;
  partition.first_lba = geometry.sectors_per_track;  // cylinder 0, head 1, sector 1
  partition.sector_count = geometry.TotalSectors() - partition.first_lba;
  partition.type = partition.sector_count < 0x10000 ? PartitionTypeFat16Small : PartitionTypeFat16;

  ImageWriter image(file, uint64_t{geometry.TotalSectors()} * SectorSize);
  image.Put(0, MakeMasterBootRecord(geometry, partition));
  PutFatVolume(image, partition.first_lba,
               Fat16PartitionParameters(geometry, partition.first_lba, partition.sector_count), true);
  image.Close();
}

void WriteDisketteImage(const std::filesystem::path& file) {
  ImageWriter image(file, DefaultDisketteFormat().size_bytes);
  PutFatVolume(image, 0, StandardDisketteParameters(), false);
  image.Close();
}

}  // namespace zv::machine
