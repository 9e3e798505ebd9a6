// The reset button: the machine forgets everything it held and boots again
// from its disks as they are now, while the disks, the files DOS wrote and
// the clock go on.
#include <gtest/gtest.h>

#include <string>

#include "pc_test_support.h"

namespace zv::pc {
namespace {

using namespace testing;

using Bytes = std::vector<uint8_t>;

constexpr FarAddress Int13Vector{0x0000, 0x004C};
constexpr FarAddress MemorySizeKb{0x0040, 0x0013};

FarAddress ReadVector(VirtualPc& pc, FarAddress at) {
  return {pc.ReadWord({at.segment, static_cast<uint16_t>(at.offset + 2)}), pc.ReadWord(at)};
}

Registers Dos(VirtualPc& pc, Registers regs) {
  pc.Interrupt(0x21, regs);
  return regs;
}

class ResetTest : public ::testing::Test {
 protected:
  void SetUp() override { PutSector(folder / "hdd.img", 0, BootSector({0x90, 0xF4})); }

  TempFolder folder;
  machine::MachineConfig config = SmallMachine(folder);
  FakeConsole console;
};

TEST_F(ResetTest, ShouldForgetMemoryVectorsAndDosAndBootTheDiskAsItIsNow) {
  VirtualPc pc(config, console, " A NL");
  ASSERT_EQ(pc.boot().at, (FarAddress{0x0000, 0x7C01})) << pc.boot().Describe();
  const FarAddress bios_int13 = ReadVector(pc, Int13Vector);
  const uint16_t data = pc.ProgramDataSegment();

  // A new boot sector through the BIOS, one more instruction before its HLT.
  const Bytes written = BootSector({0x90, 0x90, 0xF4});
  pc.WriteBlock({data, 0}, written);
  Registers write;
  write.ax = 0x0301;
  write.cx = 0x0001;
  write.dx = 0x0080;
  write.es = data;
  write.bx = 0;
  pc.Interrupt(0x13, write);
  ASSERT_FALSE(write.Carry());

  // A file made through DOS and left open.
  const std::string name = "C:\\KEPT.TXT";
  pc.WriteBlock({data, 0x200}, Bytes(name.begin(), name.end() + 1));
  Registers create;
  create.ax = 0x3C00;
  create.ds = data;
  create.dx = 0x200;
  create = Dos(pc, create);
  ASSERT_FALSE(create.Carry());
  const uint16_t handle = create.ax;
  Registers put;
  put.ax = 0x4000;
  put.bx = handle;
  put.cx = 3;
  put.ds = data;
  put.dx = 0x200;
  ASSERT_FALSE(Dos(pc, put).Carry());

  // What a run leaves in memory.
  pc.WriteByte({0x5000, 0x0000}, 0xAB);
  pc.WriteWord(Int13Vector, 0x1234);
  pc.WriteWord(MemorySizeKb, 600);
  Registers delay;
  delay.ax = 0x8600;
  delay.cx = 0x000F;  // about a second
  pc.Interrupt(0x15, delay);
  const uint64_t elapsed = pc.clock().ElapsedMs();
  ASSERT_GE(elapsed, 900u);

  pc.Reset();

  EXPECT_EQ(pc.boot().end, BootEnd::Halted) << pc.boot().Describe();
  EXPECT_EQ(pc.boot().at, (FarAddress{0x0000, 0x7C02})) << "the boot ran the sector written before";
  const Bytes image = ReadBytes(folder / "hdd.img");
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 512), written);
  EXPECT_EQ(pc.ReadByte({0x5000, 0x0000}), 0x00);
  EXPECT_EQ(ReadVector(pc, Int13Vector), bios_int13);
  EXPECT_EQ(pc.ReadWord(MemorySizeKb), 640);
  Registers close;
  close.ax = 0x3E00;
  close.bx = handle;
  close = Dos(pc, close);
  EXPECT_TRUE(close.Carry()) << "the new DOS has no file open";
  EXPECT_EQ(ReadBytes(folder / "c" / "KEPT.TXT"), (Bytes{'C', ':', '\\'})) << "what DOS wrote stays written";
  Registers psp;
  psp.ax = 0x6200;
  psp = Dos(pc, psp);
  Bytes tail(6);
  pc.ReadBlock({psp.bx, 0x80}, tail);
  EXPECT_EQ(tail, (Bytes{5, ' ', 'A', ' ', 'N', 'L'})) << "the same command tail";
  EXPECT_GE(pc.clock().ElapsedMs(), elapsed) << "the clock goes on";
}

// What machine.toml puts in memory comes back at each start; the file it
// came from is not read again.
TEST_F(ResetTest, ShouldPutTheMemoryBlocksBackWithoutReadingThemAgain) {
  WriteBytes(folder / "block.bin", Bytes{0x11, 0x22, 0x33});
  config.memory = {{{0x6000, 0x0010}, folder / "block.bin"}};
  VirtualPc pc(config, console, "");
  pc.WriteByte({0x6000, 0x0011}, 0x99);
  std::filesystem::remove(folder / "block.bin");
  pc.Reset();
  Bytes block(3);
  pc.ReadBlock({0x6000, 0x0010}, block);
  EXPECT_EQ(block, (Bytes{0x11, 0x22, 0x33}));
}

// Left to DOS, the int 13h handler it records is the one each boot left:
// a boot sector that hooks the vector, then, after a reset from a disk
// that no longer does, the ROM's entry.
TEST_F(ResetTest, ShouldRecordTheInt13HandlerDosFindsAtEachStart) {
  // XOR AX,AX; MOV DS,AX; MOV WORD [4Ch],7C40h; MOV WORD [4Eh],0; HLT;
  // and an IRET at 7C40h.
  Bytes hooking = BootSector({0x31, 0xC0, 0x8E, 0xD8, 0xC7, 0x06, 0x4C, 0x00, 0x40, 0x7C, 0xC7, 0x06, 0x4E, 0x00,
                              0x00, 0x00, 0xF4});
  hooking[0x40] = 0xCF;
  PutSector(folder / "hdd.img", 0, hooking);
  config.dos.recorded_int13.reset();
  VirtualPc pc(config, console, "");
  const auto recorded = [&] {
    Registers regs;
    regs.ax = 0x1300;
    pc.Interrupt(0x2F, regs);
    return FarAddress{regs.ds, regs.dx};
  };
  EXPECT_EQ(recorded(), (FarAddress{0x0000, 0x7C40})) << pc.boot().Describe();
  PutSector(folder / "hdd.img", 0, BootSector({0xF4}));
  pc.Reset();
  EXPECT_EQ(recorded(), config.bios.entry);
}

}  // namespace
}  // namespace zv::pc
