// The primary IDE controller through its ports: READ SECTORS in both
// addressing modes, IDENTIFY DEVICE as ATA lays it out, and the bus with
// no drive or a drive that never gets ready.
#include <gtest/gtest.h>

#include <string>

#include "pc_test_support.h"

namespace zv::pc {
namespace {

using namespace testing;

// Pc() builds the machine on first use, so a test may still change config or the image before
// then; a later change to config needs pc.reset(), after which the next Pc() builds anew. The
// machine is declared last and so destroyed first, while the console and the folder still exist.
class IdeTest : public ::testing::Test {
 protected:
  void SetUp() override { config = SmallMachine(folder); }
  VirtualPc& Pc() {
    if (!pc) pc = std::make_unique<VirtualPc>(config, console, "");
    return *pc;
  }
  // Order matters: the drive/head byte selects the drive, and the command byte goes last because
  // it starts the work with the values already in place. Bit 6 of drive_head chooses LBA, so 0xA0
  // means CHS and 0xE0 means LBA.
  void Issue(uint8_t drive_head, uint8_t count, uint8_t sector, uint8_t cyl_low, uint8_t cyl_high, uint8_t command) {
    Pc().OutByte(0x1F6, drive_head);
    Pc().OutByte(0x1F2, count);
    Pc().OutByte(0x1F3, sector);
    Pc().OutByte(0x1F4, cyl_low);
    Pc().OutByte(0x1F5, cyl_high);
    Pc().OutByte(0x1F7, command);
  }
  // The low byte of each word comes first on the disk; 256 words make one sector of 512 bytes.
  std::vector<uint8_t> Words(int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
      const uint16_t word = Pc().InWord(0x1F0);
      bytes.push_back(static_cast<uint8_t>(word & 0xFF));
      bytes.push_back(static_cast<uint8_t>(word >> 8));
    }
    return bytes;
  }

  TempFolder folder;
  machine::MachineConfig config;
  FakeConsole console;
  std::unique_ptr<VirtualPc> pc;
};

// The disk has 4 heads and 8 sectors a track, and sectors count from 1, so CHS 1/2/5 is (1 * 4 +
// 2) * 8 + 5 - 1 = 52.
TEST_F(IdeTest, ShouldReadSectorsByChsAndByLba) {
  struct Case {
    const char* what;
    uint8_t drive_head, sector, cyl_low;
    uint64_t lba;
  } cases[] = {
      {"CHS 0/0/1", 0xA0, 1, 0, 0},
      {"CHS 1/2/5", 0xA2, 5, 1, 52},
      {"LBA 0", 0xE0, 0, 0, 0},
      {"LBA 63", 0xE0, 63, 0, 63},
  };
  for (const Case& c : cases) {
    Issue(c.drive_head, 1, c.sector, c.cyl_low, 0, 0x20);
    EXPECT_EQ(Pc().InByte(0x1F7), 0x58) << c.what << ": DRDY DSC DRQ";
    EXPECT_EQ(Words(256), PatternSector(c.lba)) << c.what;
    EXPECT_EQ(Pc().InByte(0x1F7), 0x50) << c.what << ": DRQ drops after the last word";
  }
}

TEST_F(IdeTest, ShouldDeliverEverySectorOfAMultiSectorRead) {
  // The usual 64 sectors are too few for a read of 256, so a longer image is in place before Issue
  // builds the machine.
  WriteImage(folder / "hdd.img", 300 * 512);
  Issue(0xE0, 0, 0, 0, 0, 0x20);  // count 0 means 256
  for (uint64_t lba = 0; lba < 256; ++lba) {
    // DRQ has to be up again before each sector, not just before the first.
    ASSERT_TRUE(Pc().InByte(0x1F7) & 0x08) << lba;
    ASSERT_EQ(Words(256), PatternSector(lba)) << lba;
  }
  EXPECT_EQ(Pc().InByte(0x1F7), 0x50);
}

TEST_F(IdeTest, ShouldSetErrWhenTheSectorIsNotThere) {
  Issue(0xA0, 1, 9, 0, 0, 0x20);  // sector 9 of an 8-sector track
  EXPECT_EQ(Pc().InByte(0x1F7), 0x51);
  EXPECT_EQ(Pc().InByte(0x1F1), 0x10);  // ID not found
  Issue(0xE0, 1, 64, 0, 0, 0x20);  // one past the end
  EXPECT_EQ(Pc().InByte(0x1F7), 0x51);
}

TEST_F(IdeTest, ShouldIdentifyWithTheFirstCharacterInTheHighByte) {
  config.disks[0].model = "ZV TEST DISK";
  config.disks[0].serial = "SN42";
  config.disks[0].firmware = "2.5a";
  Issue(0xA0, 0, 0, 0, 0, 0xEC);
  ASSERT_EQ(Pc().InByte(0x1F7), 0x58);
  std::vector<uint16_t> words;
  for (int i = 0; i < 256; ++i) words.push_back(Pc().InWord(0x1F0));
  EXPECT_EQ(Pc().InByte(0x1F7), 0x50);
  // Counts are in words, two characters each: 20 words hold the 40 characters of the model, padded
  // with spaces.
  auto text = [&](int first, int count) {
    std::string s;
    for (int i = first; i < first + count; ++i) {
      s += static_cast<char>(words[i] >> 8);
      s += static_cast<char>(words[i] & 0xFF);
    }
    return s;
  };
  EXPECT_EQ(words[27], ('Z' << 8) | 'V');
  EXPECT_EQ(text(27, 20), "ZV TEST DISK" + std::string(28, ' '));
  EXPECT_EQ(text(10, 10), "SN42" + std::string(16, ' '));
  EXPECT_EQ(text(23, 4), "2.5a    ");
  EXPECT_EQ(words[1], 2);  // cylinders
  EXPECT_EQ(words[3], 4);  // heads
  EXPECT_EQ(words[6], 8);  // sectors a track
  // The low half of the sector count comes first; 2 * 4 * 8 = 64.
  EXPECT_EQ(words[60] | (words[61] << 16), 64);
}

TEST_F(IdeTest, ShouldFloatTheBusWhenTheSelectedDriveIsAbsent) {
  // The master exists; the slave does not.
  Pc().OutByte(0x1F6, 0xB0);
  for (uint16_t port : {0x1F1, 0x1F2, 0x1F3, 0x1F4, 0x1F5, 0x1F6, 0x1F7, 0x3F6}) {
    EXPECT_EQ(Pc().InByte(port), 0xFF) << std::hex << port;
  }
  EXPECT_EQ(Pc().InWord(0x1F0), 0xFFFF);
  // Had IDENTIFY reached the master, its status would be 0x58, with data waiting.
  Pc().OutByte(0x1F7, 0xEC);
  Pc().OutByte(0x1F6, 0xA0);
  EXPECT_EQ(Pc().InByte(0x1F7), 0x50) << "the slave's command did not reach the master";

  config.disks[0].ide = machine::IdePosition::None;
  pc.reset();
  Pc().OutByte(0x1F6, 0xA0);
  EXPECT_EQ(Pc().InByte(0x1F7), 0xFF) << "no IDE disk at all";
}

TEST_F(IdeTest, ShouldStayBusyForEverAndIgnoreCommands) {
  config.disks[0].ide_busy = true;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(Pc().InByte(0x1F7), 0x80);
  Issue(0xA0, 0, 0, 0, 0, 0xEC);
  EXPECT_EQ(Pc().InByte(0x1F7), 0x80);
  EXPECT_EQ(Pc().InByte(0x3F6), 0x80);
  // A busy drive answers zeros here, unlike the 0xFFFF of an empty bus.
  EXPECT_EQ(Pc().InWord(0x1F0), 0x0000);
}

}  // namespace
}  // namespace zv::pc
