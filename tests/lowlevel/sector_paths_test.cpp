/*
 * Tests the two roads to the BIOS disk services and the hard disk count. ReadSectorsInt13 goes
 * through vector 13h, hooks included, and returns the status byte; CallBiosDisk calls the address
 * in BiosEntry directly, returns success or failure and leaves AX-style status in LastBiosResult.
 * BiosEntry must therefore be set before a CallBiosDisk that is meant to reach the ROM. Buffers
 * are then compared with the sectors of the disk image, or with a marker value where nothing may
 * have been copied.
 */
#include "lowlevel/sector_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "support/test_machine.h"

namespace zv::testing {
namespace {

// Gives a buffer a known content, so that a failed call can be shown to have left it alone.
SectorBuffer Filled(uint8_t value) {
  SectorBuffer buffer;
  buffer.fill(value);
  return buffer;
}

std::vector<uint8_t> Bytes(const SectorBuffer& buffer) { return {buffer.begin(), buffer.end()}; }

// Puts a handler of the test's own on vector 13h that records the
// registers it is called with and answers with carry clear.
void CaptureInt13(TestRun& run, Registers& seen) {
  const FarAddress handler = run.pc().InstallProgramHandler([&seen](InterruptFrame& frame) {
    seen = frame.regs;
    frame.flags = static_cast<uint16_t>(frame.flags & ~FlagCarry);
  });
  // Vector 13h lies at 0x13 * 4 = 0x4C, with the offset word first and the segment word at 0x4E.
  // The handler keeps a reference to seen, which must exist for as long as the interrupt may be
  // called.
  run.pc().WriteWord({0, 0x4C}, handler.offset);
  run.pc().WriteWord({0, 0x4E}, handler.segment);
}

// The inputs are 16 bits wide, more than the registers can hold, so the cases can show what is cut
// off. ch and cl are the expected register values.
struct PackingCase {
  uint16_t cylinder, head, sector;
  uint8_t ch, cl;
};

// CH takes the low eight cylinder bits; CL takes six sector bits with cylinder bits 8 and 9 above
// them. Cylinder 0x1FF with sector 63 gives CH 0xFF and CL 0x40 + 0x3F = 0x7F.
TEST(ReadSectorsInt13, ShouldPackCylinderAndSectorAsTheBiosWantsThem) {
  const std::vector<PackingCase> cases = {
      {0x000, 0, 1, 0x00, 0x01},
      {0x300, 0, 1, 0x00, 0xC1},   // cylinder bits 8-9 in the top of CL
      {0x000, 1, 0x41, 0x00, 0x01}, // the sector is cut to six bits
      {0x1FF, 5, 63, 0xFF, 0x7F},
      {0x3FF, 15, 0x41, 0xFF, 0xC1},
      {0x400, 0, 1, 0x00, 0x01},   // bit 10 has no room
  };
  TestMachine machine;
  TestRun run(machine);
  Registers seen;
  CaptureInt13(run, seen);
  for (const PackingCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cylinder " << c.cylinder << " sector " << c.sector);
    SectorBuffer buffer{};
    // Drive 0x180, the head with 0x100 added and count 0x201 have a stray high byte; the checks
    // below expect just the low byte in DL, DH and AL.
    EXPECT_EQ(lowlevel::ReadSectorsInt13(run.program(), 0x180, c.cylinder, 0x100 | c.head, c.sector, 0x201, buffer), 0);
    EXPECT_EQ(seen.ah(), 0x02);
    EXPECT_EQ(seen.al(), 0x01);
    EXPECT_EQ(seen.ch(), c.ch);
    EXPECT_EQ(seen.cl(), c.cl);
    EXPECT_EQ(seen.dh(), c.head);
    EXPECT_EQ(seen.dl(), 0x80);
    // The transfer goes to a fixed place in the program's data segment, not to the caller's
    // buffer, which has no address inside the virtual PC.
    EXPECT_EQ(seen.es, run.pc().ProgramDataSegment());
    EXPECT_EQ(seen.bx, lowlevel::DiskTransferOffset);
  }
}

TEST(ReadSectorsInt13, ShouldReadTheMasterBootRecordThroughTheChain) {
  TestMachine machine;
  TestRun run(machine);
  SectorBuffer buffer{};
  EXPECT_EQ(lowlevel::ReadSectorsInt13(run.program(), 0x80, 0, 0, 1, 1, buffer), 0);
  EXPECT_EQ(Bytes(buffer), machine.ReadHddSector(0));
  // Cylinder 0, head 1, sector 1 is LBA 63 on a disk with 63 sectors a track.
  EXPECT_EQ(lowlevel::ReadSectorsInt13(run.program(), 0x80, 0, 1, 1, 1, buffer), 0);
  EXPECT_EQ(Bytes(buffer), machine.ReadHddSector(63));
}

TEST(ReadSectorsInt13, ShouldGiveTheStatusOfAMissingDisketteAndKeepTheBuffer) {
  TestMachine machine;
  std::filesystem::remove(machine.folder() / "disks/floppy.img");
  TestRun run(machine);
  SectorBuffer buffer = Filled(0x5A);
  // The bare status byte is returned here, where CallBiosDisk stores 0x8000 for the same failure.
  EXPECT_EQ(lowlevel::ReadSectorsInt13(run.program(), 0x00, 0, 0, 1, 1, buffer), 0x80);
  EXPECT_EQ(buffer, Filled(0x5A));
}

TEST(CallBiosDisk, ShouldReadTheMasterBootRecordPastTheHooks) {
  TestMachine machine;
  // A stealth resident shows a clean sector to the chain; the ROM entry
  // sees the disk.
  std::vector<uint8_t> disguise(512, 0x11);
  WriteFileBytes(machine.folder() / "clean.sec", disguise);
  machine.AppendToml("[[int13-hook]]\naddress = \"9F00:0100\"\nstealth-mbr = \"clean.sec\"\n");
  TestRun run(machine);
  run.program().BiosEntry = {0xF000, 0xEC59};

  SectorBuffer direct{};
  // The arguments are AX, CX and DX: function 02h with one sector, cylinder 0 sector 1, head 0 on
  // drive 80h.
  EXPECT_TRUE(lowlevel::CallBiosDisk(run.program(), 0x0201, 0x0001, 0x0080, direct));
  EXPECT_EQ(Bytes(direct), machine.ReadHddSector(0));
  EXPECT_EQ(run.program().LastBiosResult, 0);

  SectorBuffer chained{};
  // The same sector through the chain in the same run: getting the disguise proves that the hook
  // was active when the direct call went past it.
  EXPECT_EQ(lowlevel::ReadSectorsInt13(run.program(), 0x80, 0, 0, 1, 1, chained), 0);
  EXPECT_EQ(Bytes(chained), disguise);
}

TEST(CallBiosDisk, ShouldKeepTheFailureStatusUntilALaterSuccess) {
  TestMachine machine;
  std::filesystem::remove(machine.folder() / "disks/floppy.img");
  TestRun run(machine);
  Program& program = run.program();
  program.BiosEntry = {0xF000, 0xEC59};

  SectorBuffer floppy = Filled(0xA5);
  EXPECT_FALSE(lowlevel::CallBiosDisk(program, 0x0201, 0x0001, 0x0000, floppy));
  EXPECT_EQ(program.LastBiosResult, 0x8000) << "timeout in AH, nothing transferred in AL";
  EXPECT_EQ(floppy, Filled(0xA5)) << "a failed read leaves the buffer as it was";

  SectorBuffer mbr{};
  EXPECT_TRUE(lowlevel::CallBiosDisk(program, 0x0201, 0x0001, 0x0080, mbr));
  EXPECT_EQ(program.LastBiosResult, 0);
}

TEST(CallBiosDisk, ShouldWriteTheBufferItIsGiven) {
  TestMachine machine;
  TestRun run(machine);
  run.program().BiosEntry = {0xF000, 0xEC59};
  SectorBuffer sector = Filled(0x3C);
  // Function 03h writes. CX 0x0002 is sector 2, which is LBA 1, so the master boot record is not
  // touched.
  EXPECT_TRUE(lowlevel::CallBiosDisk(run.program(), 0x0301, 0x0002, 0x0080, sector));
  EXPECT_EQ(machine.ReadHddSector(1), Bytes(Filled(0x3C)));
  EXPECT_EQ(sector, Filled(0x3C));
}

TEST(CallBiosDisk, ShouldFailWithoutCallingAnythingWhileNoEntryIsKnown) {
  TestMachine machine;
  TestRun run(machine);
  Program& program = run.program();
  Registers seen;
  // A marker that the capturing handler would overwrite; finding it afterwards means that vector
  // 13h was not called.
  seen.ax = 0xDEAD;
  CaptureInt13(run, seen);  // would show a call that went into the chain
  SectorBuffer buffer = Filled(0x77);

  EXPECT_FALSE(lowlevel::CallBiosDisk(program, 0x0201, 0x0001, 0x0080, buffer));
  EXPECT_EQ(program.LastBiosResult, lowlevel::NoBiosEntryStatus);
  EXPECT_EQ(buffer, Filled(0x77));
  EXPECT_EQ(seen.ax, 0xDEAD);
}

TEST(CountHardDisks, ShouldGiveTheBiosCount) {
  TestMachine machine;
  TestRun run(machine);
  EXPECT_EQ(lowlevel::CountHardDisks(run.program()), 1);
}

TEST(CountHardDisks, ShouldGiveZeroWhenTheBiosFails) {
  TestMachine machine;
  // Replaces the whole machine description, leaving a diskette drive and no hard disk.
  machine.SetToml("[[disk]]\ndrive = 0x00\nimage = \"disks/floppy.img\"\nide = \"none\"\n");
  TestRun run(machine);
  EXPECT_EQ(lowlevel::CountHardDisks(run.program()), 0);
}

}  // namespace
}  // namespace zv::testing
