// Our demonstration boot programs on a bare PC with a new machine's disk:
// each goes resident the way boot viruses do, starts the original it keeps
// so that the PC boots on as before, hides its sector from int 13h reads,
// and never writes to the disk. None carries a signature of the program's
// base: the program can only find them by what they do.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/new_machine_parts.h"
#include "recognition/virus_base.h"
#include "support/bare_pc.h"
#include "support/resident_demos.h"

namespace zv::testing {
namespace {

constexpr machine::DiskGeometry Geometry = machine::NewHardDiskGeometry;
constexpr uint32_t BootRecordLba = Geometry.sectors_per_track;
constexpr uint16_t RomSegment = 0xF000;
constexpr const char* NoSystemText = "Non-System disk or disk error\r\nReplace and press any key when ready\r\n";

std::vector<uint8_t> NewHardDisk() {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("zv-guest-" + std::to_string(::getpid()) + ".img");
  machine::WriteHardDiskImage(file, Geometry);
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(file);
  return bytes;
}

std::vector<uint8_t> SectorOf(std::span<const uint8_t> disk, uint32_t lba) {
  return {disk.begin() + lba * 512, disk.begin() + (lba + 1) * 512};
}

// Int 13h AH=02h of one sector at cylinder 0 to 0000:8000.
GuestRegisters ReadRequest(uint8_t head, uint8_t sector) {
  GuestRegisters r;
  r.ax = 0x0201;
  r.bx = 0x8000;
  r.cx = sector;
  r.dx = static_cast<uint16_t>(head << 8 | 0x80);
  return r;
}

class ResidentDemoTest : public ::testing::TestWithParam<ResidentDemo> {
 protected:
  void SetUp() override {
    std::vector<uint8_t> disk = NewHardDisk();
    original_ = PlantResidentDemo(disk, GetParam(), BootRecordLba);
    planted_ = disk;
    pc_.AddDisk(0x80, std::move(disk), Geometry.heads, Geometry.sectors_per_track);
  }

  uint32_t HiddenLba() const { return GetParam().boot_record ? BootRecordLba : 0; }
  uint8_t HiddenHead() const { return GetParam().boot_record ? 1 : 0; }
  uint16_t ExpectedSegment() const {
    return GetParam().resident_segment != 0 ? GetParam().resident_segment : uint16_t{639 * 64};
  }

  BarePc pc_;
  std::vector<uint8_t> original_, planted_;
};

TEST_P(ResidentDemoTest, ShouldGoResidentAndBootOnAsTheOriginalDoes) {
  const Stop stop = pc_.Boot(0x80);
  EXPECT_EQ(stop.end, StageEnd::WaitedForKey) << stop.fault;
  EXPECT_EQ(pc_.Teletype(), NoSystemText);
  EXPECT_EQ(pc_.Vector(0x13), uint32_t{ExpectedSegment()} << 16 | GetParam().handler_offset);
  EXPECT_EQ(pc_.ReadWord(0x413), GetParam().resident_segment != 0 ? 640 : 639);
  const uint16_t handler = static_cast<uint16_t>(pc_.Vector(0x13));
  const auto planted_handler = planted_.begin() + HiddenLba() * 512 + handler;
  EXPECT_EQ(pc_.ReadBytes(uint32_t{ExpectedSegment()} * 16 + handler, 16),
            std::vector<uint8_t>(planted_handler, planted_handler + 16))
      << "the vector leads into its copy";
  EXPECT_EQ(pc_.DiskWrites(), 0);
  EXPECT_EQ(std::vector<uint8_t>(pc_.Disk(0x80).begin(), pc_.Disk(0x80).end()), planted_);
}

TEST_P(ResidentDemoTest, ShouldAnswerReadsOfItsSectorWithTheOriginalAndPassTheRestOn) {
  ASSERT_EQ(pc_.Boot(0x80).end, StageEnd::WaitedForKey);
  struct Read {
    const char* what;
    uint8_t head, sector;
    std::vector<uint8_t> expected;
  };
  const uint32_t other_lba = GetParam().boot_record ? 0 : BootRecordLba;
  const Read reads[] = {
      {"its own sector", HiddenHead(), 1, original_},
      {"the other boot sector", static_cast<uint8_t>(1 - HiddenHead()), 1, SectorOf(planted_, other_lba)},
      {"the kept original", 0, static_cast<uint8_t>(GetParam().kept_lba + 1), original_},
  };
  for (const Read& read : reads) {
    SCOPED_TRACE(read.what);
    const Stop stop = pc_.CallInterrupt(0x13, ReadRequest(read.head, read.sector));
    ASSERT_EQ(stop.end, StageEnd::ReachedAddress) << stop.fault;
    EXPECT_EQ(stop.registers.flags & CarryFlag, 0);
    EXPECT_EQ(stop.registers.ax, 0x0001);
    EXPECT_EQ(stop.registers.cx, read.sector) << "the request comes back as it was";
    EXPECT_EQ(stop.registers.dx, read.head << 8 | 0x80);
    EXPECT_EQ(pc_.ReadBytes(0x8000, 512), read.expected);
  }
  EXPECT_NE(original_, SectorOf(planted_, HiddenLba())) << "the disk itself holds the demonstration";
}

// A tracer's far call with TF set follows the chain into the ROM unless the
// handler clears the flag, and then it never gets past the handler.
TEST_P(ResidentDemoTest, ShouldLetATracerReachTheRomUnlessItClearsTheTrapFlag) {
  ASSERT_EQ(pc_.Boot(0x80).end, StageEnd::WaitedForKey);
  GuestRegisters request = ReadRequest(0, 1);
  request.flags = TrapFlag;
  const Stop stop = pc_.CallFar(pc_.Vector(0x13), request);
  ASSERT_EQ(stop.end, StageEnd::ReachedAddress) << stop.fault;
  ASSERT_FALSE(pc_.Traps().empty());
  bool in_handler = false, in_rom = false;
  for (const uint32_t at : pc_.Traps()) {
    in_handler |= (at >> 16) == ExpectedSegment();
    in_rom |= (at >> 16) == RomSegment;
  }
  EXPECT_TRUE(in_handler);
  EXPECT_EQ(in_rom, !GetParam().clears_trap);
  EXPECT_EQ(pc_.ReadBytes(0x8000, 512), GetParam().boot_record ? SectorOf(planted_, 0) : original_);
}

TEST_P(ResidentDemoTest, ShouldCarryNoSignatureOfTheProgramsBase) {
  const std::vector<uint8_t> planted = SectorOf(planted_, HiddenLba());
  std::string name;
  EXPECT_FALSE(recognition::FindBootVirus(recognition::SectorBytes(planted.data(), 512), name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Demos, ResidentDemoTest, ::testing::ValuesIn(ResidentDemos()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv::testing
