// Int 13h on the disk images: the packed CHS, the status codes, and what a
// call leaves behind in the buffer and in the image file.
#include <gtest/gtest.h>

#include "pc_test_support.h"

namespace zv::pc {
namespace {

using namespace testing;

constexpr uint8_t Canary = 0xC3;

class BiosDiskTest : public ::testing::Test {
 protected:
  void SetUp() override { config = SmallMachine(folder); }

  VirtualPc& Pc() {
    if (!pc) pc = std::make_unique<VirtualPc>(config, console, "");
    return *pc;
  }

  // Fills the buffer with a canary so that a call that must not touch it
  // can be seen to have left it alone.
  void FillBuffer(size_t size) {
    std::vector<uint8_t> canary(size, Canary);
    Pc().WriteBlock({Pc().ProgramDataSegment(), 0}, canary);
  }

  std::vector<uint8_t> Buffer(size_t size) { return ReadFar(Pc(), {Pc().ProgramDataSegment(), 0}, size); }

  Registers Call(uint8_t function, uint8_t count, uint16_t cx, uint16_t dx) {
    Registers regs = DiskCall(Pc(), function, count, cx, dx);
    Pc().Interrupt(0x13, regs);
    return regs;
  }

  TempFolder folder;
  machine::MachineConfig config;
  FakeConsole console;
  std::unique_ptr<VirtualPc> pc;
};

TEST_F(BiosDiskTest, ShouldReadTheSectorThatThePackedChsNames) {
  // 4 heads x 8 sectors a track.
  struct Case {
    uint16_t cx, dx;
    uint8_t count;
    uint64_t first_lba;
  } cases[] = {
      {0x0001, 0x0080, 1, 0},   // the master boot record
      {0x0001, 0x0180, 1, 8},   // cylinder 0, head 1, sector 1
      {0x0008, 0x0080, 1, 7},   // last sector of the first track
      {0x0108, 0x0380, 1, 63},  // the very last sector
      {0x0007, 0x0080, 3, 6},   // a run that crosses into the next head
  };
  for (const Case& c : cases) {
    FillBuffer(4 * 512);
    const Registers regs = Call(0x02, c.count, c.cx, c.dx);
    ASSERT_FALSE(regs.Carry()) << std::hex << c.cx;
    EXPECT_EQ(regs.ah(), 0);
    EXPECT_EQ(regs.al(), c.count);
    const auto buffer = Buffer(4 * 512);
    for (uint8_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + i * 512, buffer.begin() + (i + 1) * 512),
                PatternSector(c.first_lba + i))
          << "CX=" << std::hex << c.cx << " sector " << int{i};
    }
    EXPECT_EQ(buffer[c.count * 512], Canary) << "nothing past the last sector";
  }
}

TEST_F(BiosDiskTest, ShouldTakeCylinderBitsEightAndNineFromTheTopOfCl) {
  // One head, two sectors a track: cylinder 301h ends at sector 1540.
  WriteImage(folder / "long.img", 1540 * 512);
  config.disks = {HardDisk(folder / "long.img", 1, 2)};
  struct Case {
    uint16_t cx;
    uint64_t lba;
  } cases[] = {
      {0x00C1, 0x300 * 2},      // CH = 00h, CL = C0h | 1: cylinder 300h
      {0x0041, 0x100 * 2},      // CL bit 6 is cylinder bit 8, not part of the sector
      {0x01C2, 0x301 * 2 + 1},  // cylinder 301h, sector 2
  };
  for (const Case& c : cases) {
    const Registers regs = Call(0x02, 1, c.cx, 0x0080);
    ASSERT_FALSE(regs.Carry()) << std::hex << c.cx;
    EXPECT_EQ(Buffer(512), PatternSector(c.lba)) << std::hex << c.cx;
  }
}

TEST_F(BiosDiskTest, ShouldFailWithTheBiosStatusAndLeaveTheBufferAlone) {
  WriteImage(folder / "short.img", 700);
  WriteImage(folder / "locked.img", 64 * 512, 0x5A);
  config.disks.push_back(Diskette(folder / "no-such-floppy.img"));
  config.disks.push_back(HardDisk(folder / "short.img"));
  config.disks.back().drive = 0x81;
  config.disks.push_back(HardDisk(folder / "locked.img"));
  config.disks.back().drive = 0x82;
  config.disks.back().write_protected = true;
  struct Case {
    const char* what;
    uint8_t function, count;
    uint16_t cx, dx;
    uint8_t status;
  } cases[] = {
      {"no diskette in drive A:", 0x02, 1, 0x0001, 0x0000, 0x80},
      {"image ends inside the sector", 0x02, 1, 0x0002, 0x0081, 0x04},
      {"sector 0", 0x02, 1, 0x0000, 0x0080, 0x04},
      {"sector past the track", 0x02, 1, 0x0009, 0x0080, 0x04},
      {"head past the last", 0x02, 1, 0x0001, 0x0480, 0x04},
      {"cylinder past the image", 0x02, 1, 0x0201, 0x0080, 0x04},
      {"run past the end of the image", 0x02, 2, 0x0108, 0x0380, 0x04},
      {"write to a write-protected disk", 0x03, 1, 0x0001, 0x0082, 0x03},
      {"no such drive", 0x02, 1, 0x0001, 0x0083, 0x01},
      {"zero sectors", 0x02, 0, 0x0001, 0x0080, 0x01},
      {"unknown function", 0x55, 1, 0x0001, 0x0080, 0x01},
  };
  for (const Case& c : cases) {
    FillBuffer(1024);
    const Registers regs = Call(c.function, c.count, c.cx, c.dx);
    EXPECT_TRUE(regs.Carry()) << c.what;
    EXPECT_EQ(regs.ah(), c.status) << c.what;
    if (c.function <= 0x03) {
      EXPECT_EQ(regs.al(), 0) << c.what;
    }
    EXPECT_EQ(Buffer(1024), std::vector<uint8_t>(1024, Canary)) << c.what;
    const Registers last = Call(0x01, 0, 0, c.dx);
    EXPECT_EQ(last.ah(), c.status) << c.what << ": status of the last operation";
  }
  EXPECT_EQ(ReadBytes(folder / "locked.img")[0], PatternByte(0, 0, 0x5A));
  // The short image's one whole sector still reads, and clears the status.
  EXPECT_FALSE(Call(0x02, 1, 0x0001, 0x0081).Carry());
  EXPECT_EQ(Call(0x01, 0, 0, 0x0081).ah(), 0x00);
}

TEST_F(BiosDiskTest, ShouldWriteInPlaceAndNothingElse) {
  std::vector<uint8_t> data(1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xFF - i % 251);
  Pc().WriteBlock({Pc().ProgramDataSegment(), 0}, data);
  // Cylinder 1, head 2, sector 5: LBA (1 * 4 + 2) * 8 + 4 = 52, and 53.
  const Registers regs = Call(0x03, 2, 0x0105, 0x0280);
  ASSERT_FALSE(regs.Carry());
  EXPECT_EQ(regs.al(), 2);
  const auto image = ReadBytes(folder / "hdd.img");
  ASSERT_EQ(image.size(), 64u * 512);
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 52 * 512, image.begin() + 54 * 512), data);
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 51 * 512, image.begin() + 52 * 512), PatternSector(51));
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 54 * 512, image.begin() + 55 * 512), PatternSector(54));
}

// The enhanced services: AH=41h says they are there, AH=42h/43h move
// sectors by LBA through the disk address packet, reporting the count moved.
TEST_F(BiosDiskTest, ShouldMoveSectorsByLbaThroughADiskAddressPacket) {
  const FarAddress packet{0x2000, 0x0000};
  const uint16_t data = Pc().ProgramDataSegment();
  auto request = [&](uint8_t function, uint16_t count, uint64_t lba, uint8_t size = 0x10, uint8_t drive = 0x80) {
    std::vector<uint8_t> bytes = {size, 0, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), 0, 0,
                                  static_cast<uint8_t>(data), static_cast<uint8_t>(data >> 8)};
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(lba >> (8 * i)));
    Pc().WriteBlock(packet, bytes);
    Registers regs;
    regs.set_ah(function);
    regs.set_dl(drive);
    regs.ds = packet.segment;
    regs.si = packet.offset;
    Pc().Interrupt(0x13, regs);
    return regs;
  };
  auto moved = [&] { return ReadFar(Pc(), {packet.segment, 2}, 2)[0]; };

  Registers present;
  present.set_ah(0x41);
  present.bx = 0x55AA;
  present.set_dl(0x80);
  Pc().Interrupt(0x13, present);
  ASSERT_FALSE(present.Carry());
  EXPECT_EQ(present.bx, 0xAA55);
  EXPECT_EQ(present.cx & 1, 1);

  FillBuffer(3 * 512);
  ASSERT_FALSE(request(0x42, 2, 62).Carry());
  EXPECT_EQ(moved(), 2);
  const auto read = Buffer(3 * 512);
  EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + 512), PatternSector(62));
  EXPECT_EQ(std::vector<uint8_t>(read.begin() + 512, read.begin() + 1024), PatternSector(63));
  EXPECT_EQ(read[1024], Canary);

  std::vector<uint8_t> written(512, 0x77);
  Pc().WriteBlock({data, 0}, written);
  ASSERT_FALSE(request(0x43, 1, 40).Carry());
  const auto image = ReadBytes(folder / "hdd.img");
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 40 * 512, image.begin() + 41 * 512), written);

  struct Refusal {
    const char* what;
    uint16_t count;
    uint64_t lba;
    uint8_t size;
    uint8_t drive;
    uint8_t status;
  } refusals[] = {
      {"past the end", 2, 63, 0x10, 0x80, 0x04},
      {"far past the end", 1, uint64_t{1} << 40, 0x10, 0x80, 0x04},
      {"a packet too short", 1, 0, 0x08, 0x80, 0x01},
      {"no sectors", 0, 0, 0x10, 0x80, 0x01},
      {"no such drive", 1, 0, 0x10, 0x81, 0x01},
  };
  for (const Refusal& r : refusals) {
    FillBuffer(512);
    const Registers regs = request(0x42, r.count, r.lba, r.size, r.drive);
    EXPECT_TRUE(regs.Carry()) << r.what;
    EXPECT_EQ(regs.ah(), r.status) << r.what;
    EXPECT_EQ(Buffer(512), std::vector<uint8_t>(512, Canary)) << r.what;
  }
}

TEST_F(BiosDiskTest, ShouldReportDriveParameters) {
  // 65 sectors: a third, nearly empty cylinder that is still addressable.
  WriteImage(folder / "hdd.img", 65 * 512);
  WriteImage(folder / "floppy.img", 2880 * 512);
  config.disks.push_back(Diskette(folder / "floppy.img"));
  Registers hard = Call(0x08, 0, 0, 0x0080);
  ASSERT_FALSE(hard.Carry());
  EXPECT_EQ(hard.ch(), 2);     // max cylinder
  EXPECT_EQ(hard.cl(), 8);     // max sector, cylinder bits 8-9 clear
  EXPECT_EQ(hard.dh(), 3);     // max head
  EXPECT_EQ(hard.dl(), 1);     // hard disks
  EXPECT_FALSE(Call(0x02, 1, 0x0201, 0x0080).Carry());
  EXPECT_EQ(Call(0x02, 1, 0x0202, 0x0080).ah(), 0x04);

  Registers floppy = Call(0x08, 0, 0, 0x0000);
  ASSERT_FALSE(floppy.Carry());
  EXPECT_EQ(floppy.bl(), 0x04);  // 1.44 MB
  EXPECT_EQ(floppy.ch(), 79);
  EXPECT_EQ(floppy.cl(), 18);
  EXPECT_EQ(floppy.dh(), 1);
  EXPECT_EQ(floppy.dl(), 1);     // diskette drives

  Registers none = Call(0x08, 0, 0, 0x0081);
  EXPECT_TRUE(none.Carry());
  EXPECT_EQ(none.ah(), 0x01);
}

TEST_F(BiosDiskTest, ShouldReportNoHardDiskWithCarry) {
  WriteImage(folder / "floppy.img", 2880 * 512);
  config.disks = {Diskette(folder / "floppy.img")};
  const Registers regs = Call(0x08, 0, 0, 0x0080);
  EXPECT_TRUE(regs.Carry());
  EXPECT_EQ(Pc().ReadByte({0x0040, 0x0075}), 0);
}

}  // namespace
}  // namespace zv::pc
