// Boot code nobody here wrote, from Debian's packages, on the bare PC:
// where each boot stage ends and what it left on the screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/host_command.h"
#include "support/bare_pc.h"

namespace zv::testing {
namespace {

constexpr uint16_t Heads = 16, SectorsPerTrack = 63;
constexpr uint32_t DiskSectors = 20 * Heads * SectorsPerTrack;
constexpr uint32_t PartitionStart = SectorsPerTrack;

std::vector<uint8_t> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ScratchImage {
 public:
  ScratchImage() : path_(std::filesystem::temp_directory_path() /
                         ("zv-foreign-" + std::to_string(::getpid()) + ".img")) {}
  ~ScratchImage() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// mkfs.fat's boot sector on a FAT volume of `sectors` sectors, `hidden`
// sectors from the disk's start.
std::vector<uint8_t> MkfsFatVolume(uint32_t sectors, uint32_t hidden, int fat_bits) {
  ScratchImage image;
  std::ofstream(image.path()).close();
  std::filesystem::resize_file(image.path(), uint64_t{sectors} * 512);
  const terminal_test::CommandOutcome made = terminal_test::RunCommand(
      {"mkfs.fat", "-F", std::to_string(fat_bits), "-h", std::to_string(hidden), image.path().string()},
      terminal_test::EnvironmentWith({"PATH=/usr/sbin:/sbin:/usr/bin:/bin"}));
  EXPECT_EQ(made.exit_code, 0) << made.err;
  return ReadFile(image.path());
}

void PutActivePartition(std::vector<uint8_t>& disk, uint8_t type) {
  uint8_t* entry = disk.data() + 0x1BE;
  entry[0] = 0x80;
  entry[1] = 1, entry[2] = 1, entry[3] = 0;  // cylinder 0, head 1, sector 1
  entry[4] = type;
  entry[5] = Heads - 1, entry[6] = SectorsPerTrack | 0x00, entry[7] = 19;
  const uint32_t count = DiskSectors - PartitionStart;
  for (int i = 0; i < 4; ++i) entry[8 + i] = static_cast<uint8_t>(PartitionStart >> (8 * i));
  for (int i = 0; i < 4; ++i) entry[12 + i] = static_cast<uint8_t>(count >> (8 * i));
  disk[0x1FE] = 0x55, disk[0x1FF] = 0xAA;
}

constexpr const char* MkfsFatText =
    "This is not a bootable disk.  Please insert a bootable floppy and\r\n"
    "press any key to try again ... \r\n";

struct ForeignBoot {
  const char* name;
  uint8_t drive;
  std::vector<uint8_t> (*disk)();
  uint32_t hand_over;          // where its first stage hands over (0: none)
  const char* first_text;      // the screen by then
  uint32_t loaded_lba;         // what it loaded there
  StageEnd end;                // how the boot ends after that
  const char* text;
};

std::vector<uint8_t> MkfsFatDiskette() { return MkfsFatVolume(2880, 0, 12); }

// syslinux's MBR on a disk with one active FAT16 partition that mkfs.fat
// made.
std::vector<uint8_t> SyslinuxDisk() {
  std::vector<uint8_t> disk(uint64_t{DiskSectors} * 512);
  const std::vector<uint8_t> mbr = ReadFile("/usr/lib/syslinux/mbr/mbr.bin");
  std::copy(mbr.begin(), mbr.end(), disk.begin());
  PutActivePartition(disk, 0x06);
  const std::vector<uint8_t> volume = MkfsFatVolume(DiskSectors - PartitionStart, PartitionStart, 16);
  std::copy(volume.begin(), volume.end(), disk.begin() + PartitionStart * 512);
  return disk;
}

// GRUB's first stage as the MBR of a disk without the rest of GRUB.
std::vector<uint8_t> GrubDisk() {
  std::vector<uint8_t> disk(uint64_t{DiskSectors} * 512);
  const std::vector<uint8_t> boot = ReadFile("/usr/lib/grub/i386-pc/boot.img");
  std::copy(boot.begin(), boot.begin() + 0x1BE, disk.begin());
  PutActivePartition(disk, 0x83);
  return disk;
}

TEST(ForeignBootCode, ShouldEndEachBootStageWhereItsCodeHandsOverOrWaits) {
  const ForeignBoot boots[] = {
      {"mkfs.fat diskette", 0x00, MkfsFatDiskette, 0, "", 0, StageEnd::WaitedForKey, MkfsFatText},
      {"syslinux MBR", 0x80, SyslinuxDisk, 0x7C00, "", PartitionStart, StageEnd::WaitedForKey, MkfsFatText},
      // Its second stage (core.img) would be at LBA 1; without it, what runs
      // at 0000:8000 is whatever memory holds, and nothing of it is checked.
      {"GRUB boot.img", 0x80, GrubDisk, 0x8000, "GRUB ", 1, StageEnd::Fault, nullptr},
  };
  for (const ForeignBoot& boot : boots) {
    const std::vector<uint8_t> disk = boot.disk();
    for (const bool extensions : {true, false}) {
      SCOPED_TRACE(std::string(boot.name) + (extensions ? ", with" : ", without") + " the extensions");
      BarePc pc;
      pc.SetDiskExtensions(extensions);
      pc.AddDisk(boot.drive, disk, boot.drive == 0 ? 2 : Heads, boot.drive == 0 ? 18 : SectorsPerTrack);
      if (boot.hand_over != 0) {
        const Stop first = pc.Boot(boot.drive, {boot.hand_over});
        ASSERT_EQ(first.end, StageEnd::ReachedAddress) << first.fault << pc.Teletype();
        EXPECT_EQ(first.registers.dx & 0xFF, boot.drive);
        EXPECT_EQ(pc.Teletype(), boot.first_text);
        EXPECT_EQ(pc.ReadBytes(boot.hand_over, 512),
                  std::vector<uint8_t>(disk.begin() + boot.loaded_lba * 512, disk.begin() + (boot.loaded_lba + 1) * 512));
        ASSERT_FALSE(pc.Reads().empty());
        EXPECT_EQ(pc.Reads().back().packet, extensions);
      }
      if (boot.text == nullptr) continue;
      const Stop stop = boot.hand_over != 0 ? pc.Continue() : pc.Boot(boot.drive);
      EXPECT_EQ(stop.end, boot.end) << stop.fault;
      EXPECT_EQ(pc.Teletype(), boot.text);
      EXPECT_EQ(pc.DiskWrites(), 0);
    }
  }
}

}  // namespace
}  // namespace zv::testing
