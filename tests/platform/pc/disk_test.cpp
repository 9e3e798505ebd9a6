// The media behind the drives: the raw image's bounds, writes kept in
// memory over an image that stays as it was, and a machine whose BIOS and
// IDE controller both reach the medium its opener gave.
#include <gtest/gtest.h>

#include "pc_test_support.h"
#include "platform/pc/disk_wrapper.h"
#include "platform/pc/memory_overlay_disk.h"
#include "platform/pc/raw_disk_image.h"

namespace zv::pc {
namespace {

using namespace testing;

std::vector<uint8_t> Filled(size_t bytes, uint8_t value) { return std::vector<uint8_t>(bytes, value); }

// The image is 2148 bytes, four whole sectors and 100 bytes more, so a range may end inside the
// fifth sector. Sector 3 with 612 bytes ends exactly there (1536 + 612) and fits, while a full
// sector at 4 does not.
TEST(RawDiskImageTest, ShouldRefuseRangesPastTheEndAndAbsurdAddresses) {
  TempFolder folder;
  WriteImage(folder / "hdd.img", 4 * 512 + 100);
  RawDiskImage disk(HardDisk(folder / "hdd.img"));
  std::vector<uint8_t> sector(512);
  // The two huge addresses are there for overflow: in 64 bits each times 512 gives 2^64 - 512, and
  // adding the 512 bytes wraps to 0, which a plain "end is within the size" check would let
  // through.
  struct Case {
    uint64_t lba;
    size_t bytes;
    bool fits;
  } cases[] = {
      {0, 512, true},           {3, 512, true},  {3, 612, true},  {4, 100, true},
      {4, 512, false},          {5, 512, false}, {0, 5 * 512, false},
      {UINT64_MAX / 512, 512, false},            {UINT64_MAX, 512, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer(c.bytes);
    EXPECT_EQ(disk.Read(c.lba, buffer), c.fits) << c.lba << "+" << c.bytes;
    // The buffer still holds what the read just put there, so a write that fits leaves the image's
    // contents as they were for the next case.
    EXPECT_EQ(disk.Write(c.lba, buffer), c.fits) << c.lba << "+" << c.bytes;
  }
  EXPECT_EQ(disk.Geometry().cylinders, 1u) << "a partial cylinder counts";
}

TEST(MemoryOverlayDiskTest, ShouldShowWritesOnTopAndLeaveTheImageAlone) {
  TempFolder folder;
  WriteImage(folder / "hdd.img", 8 * 512);
  const auto before = ReadBytes(folder / "hdd.img");
  auto disk = OpenDiskInMemory(HardDisk(folder / "hdd.img"));
  ASSERT_TRUE(disk->Present());
  EXPECT_FALSE(disk->WriteProtected());
  ASSERT_TRUE(disk->Write(2, Filled(1024, 0xAA)));  // sectors 2 and 3
  ASSERT_TRUE(disk->Write(3, Filled(512, 0xBB)));   // again over sector 3
  std::vector<uint8_t> run(5 * 512);
  // Sector 1 comes from the image, 2 from the first write, 3 from the second, and 4 and 5 from the
  // image again, so one read has to change source twice.
  ASSERT_TRUE(disk->Read(1, run));  // sectors 1-5 mix the image and the kept ones
  auto expected = PatternSector(1);
  for (uint8_t b : Filled(512, 0xAA)) expected.push_back(b);
  for (uint8_t b : Filled(512, 0xBB)) expected.push_back(b);
  for (uint64_t lba : {4, 5}) {
    const auto sector = PatternSector(lba);
    expected.insert(expected.end(), sector.begin(), sector.end());
  }
  EXPECT_EQ(run, expected);
  EXPECT_FALSE(disk->Write(7, Filled(1024, 0xCC))) << "past the end";
  EXPECT_EQ(ReadBytes(folder / "hdd.img"), before);
}

TEST(MemoryOverlayDiskTest, ShouldFailAWriteThatWouldKeepMoreThanItsCeiling) {
  TempFolder folder;
  WriteImage(folder / "hdd.img", 8 * 512);
  // The last argument is the ceiling in sectors: two different sectors may be kept.
  MemoryOverlayDisk disk(std::make_unique<RawDiskImage>(HardDisk(folder / "hdd.img"), RawDiskImage::Access::ReadOnly), 2);
  EXPECT_TRUE(disk.Write(0, Filled(1024, 1)));
  EXPECT_TRUE(disk.Write(1, Filled(512, 2))) << "a sector kept already costs nothing";
  // Sectors 1 and 2 are asked for with 0 and 1 kept, which would make three. Sector 1 comes first
  // in the run, so reading it back shows whether anything was stored before the refusal.
  EXPECT_FALSE(disk.Write(1, Filled(1024, 3))) << "one new sector too many";
  std::vector<uint8_t> sector(512);
  ASSERT_TRUE(disk.Read(1, sector));
  EXPECT_EQ(sector, Filled(512, 2)) << "the failed write moved nothing";
  EXPECT_EQ(disk.KeptSectors(), 2u);
}

TEST(MemoryOverlayDiskTest, ShouldStayAnEmptyDriveWithoutAnImage) {
  TempFolder folder;
  auto disk = OpenDiskInMemory(Diskette(folder / "none.img"));
  EXPECT_FALSE(disk->Present());
  EXPECT_TRUE(disk->WriteProtected());
  EXPECT_FALSE(disk->Write(0, Filled(512, 0)));
}

// Counts what reaches the medium, the way a backup keeper would see it.
class CountingDisk final : public DiskWrapper {
 public:
  // The counters belong to the caller and must outlive the disk; the test can still read them
  // after the disk itself has been handed to the machine.
  CountingDisk(std::unique_ptr<Disk> inner, int& reads, int& writes)
      : DiskWrapper(std::move(inner)), reads_(reads), writes_(writes) {}
  bool Read(uint64_t lba, std::span<uint8_t> into) override {
    // Counted before passing on, so a call that the medium fails counts too.
    ++reads_;
    return DiskWrapper::Read(lba, into);
  }
  bool Write(uint64_t lba, std::span<const uint8_t> from) override {
    ++writes_;
    return DiskWrapper::Write(lba, from);
  }

 private:
  int& reads_;
  int& writes_;
};

TEST(DiskOpenerTest, ShouldServeTheBiosAndTheIdeControllerFromTheOpenedMedium) {
  TempFolder folder;
  machine::MachineConfig config = SmallMachine(folder);
  const auto before = ReadBytes(folder / "hdd.img");
  int reads = 0;
  int writes = 0;
  FakeConsole console;
  VirtualPc pc(config, console, "", [&](const machine::DiskSettings& settings) {
    return std::make_unique<CountingDisk>(OpenDiskInMemory(settings), reads, writes);
  });
  pc.WriteBlock({pc.ProgramDataSegment(), 0}, Filled(512, 0x5A));
  // CX 0001h and DX 0080h mean cylinder 0, head 0, sector 1 of the first hard disk. The BIOS
  // counts sectors from 1, so this is LBA 0.
  Registers write = DiskCall(pc, 0x03, 1, 0x0001, 0x0080);
  pc.Interrupt(0x13, write);
  ASSERT_FALSE(write.Carry());
  EXPECT_EQ(writes, 1);
  // The IDE controller reads the written MBR back from the same medium.
  pc.OutByte(0x1F6, 0xE0);
  pc.OutByte(0x1F2, 1);
  pc.OutByte(0x1F3, 0);
  pc.OutByte(0x1F4, 0);
  pc.OutByte(0x1F5, 0);
  // Earlier steps may have read the medium already, so only the difference made by the command
  // counts.
  const int reads_before = reads;
  pc.OutByte(0x1F7, 0x20);
  EXPECT_EQ(reads, reads_before + 1);
  // The image file never receives these bytes, so 5A5Ah can only come from the overlay that took
  // the BIOS write.
  EXPECT_EQ(pc.InWord(0x1F0), 0x5A5A);
  EXPECT_EQ(ReadBytes(folder / "hdd.img"), before);
}

}  // namespace
}  // namespace zv::pc
