// The reset button: the machine forgets everything it held and boots again
// from its disks as they are now, while the disks, the files DOS wrote and
// the clock go on.
#include <gtest/gtest.h>

#include <algorithm>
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

// The sectors a stealthy BIOS and a stealth hook answer with are read at
// power-on; a reset after their files went builds the chain from them.
TEST_F(ResetTest, ShouldKeepTheStealthSectorsWithoutReadingThemAgain) {
  WriteBytes(folder / "rom-mbr.sec", Bytes(512, 0xAA));
  WriteBytes(folder / "hook-boot.sec", Bytes(512, 0xBB));
  config.bios.stealth_mbr = folder / "rom-mbr.sec";
  machine::Int13Hook hook;
  hook.address = {0x9F00, 0x0100};
  hook.stealth_boot = folder / "hook-boot.sec";
  config.int13_hooks = {hook};
  VirtualPc pc(config, console, "");
  std::filesystem::remove(folder / "rom-mbr.sec");
  std::filesystem::remove(folder / "hook-boot.sec");
  pc.Reset();
  ASSERT_TRUE(pc.PoweredOn());
  const auto read = [&](uint16_t dx) {
    Registers regs = DiskCall(pc, 0x02, 1, 0x0001, dx);
    pc.Interrupt(0x13, regs);
    EXPECT_FALSE(regs.Carry());
    return ReadFar(pc, {pc.ProgramDataSegment(), 0}, 512);
  };
  EXPECT_EQ(read(0x0080), Bytes(512, 0xAA)) << "the BIOS's MBR";
  EXPECT_EQ(read(0x0180), Bytes(512, 0xBB)) << "the hook's boot record";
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

// Everything a boot can leave in the machine's parts, as the machine shows
// it: its memory (the high memory area too), the adapter, the IDE
// controller through its ports, the speaker, the mouse, the interrupt
// flag, the clock and how the boot went.
struct Observed {
  Bytes memory;
  std::vector<Bytes> planes;
  Bytes vga_registers;
  Bytes ide_registers;
  std::vector<Tone> tones;
  uint8_t speaker_port = 0;
  MouseState mouse;
  bool interrupts = false;
  uint64_t clock_ms = 0;
  std::string boot;
};

Observed Observe(VirtualPc& pc) {
  Observed seen;
  seen.memory.assign(pc.memory().Bytes(), pc.memory().Bytes() + MemoryBytes);
  for (int plane = 0; plane < 4; ++plane) {
    const auto bytes = pc.vga().Plane(plane);
    seen.planes.emplace_back(bytes.begin(), bytes.end());
  }
  for (uint8_t index = 0; index < 16; ++index) {
    seen.vga_registers.push_back(pc.vga().Sequencer(index));
    seen.vga_registers.push_back(pc.vga().Graphics(index));
  }
  // The drive/head register first: the look at each device selects it.
  seen.ide_registers.push_back(pc.InByte(0x1F6));
  for (uint8_t device : {0xA0, 0xB0}) {
    pc.OutByte(0x1F6, device);
    for (uint16_t port = 0x1F1; port <= 0x1F7; ++port) seen.ide_registers.push_back(pc.InByte(port));
    seen.ide_registers.push_back(pc.InByte(0x3F6));
  }
  seen.tones = pc.Tones();
  seen.speaker_port = pc.InByte(0x61);
  seen.mouse = pc.mouse();
  seen.interrupts = pc.InterruptsEnabled();
  seen.clock_ms = pc.clock().ElapsedMs();
  seen.boot = pc.boot().Describe();
  return seen;
}

// A run that has been everywhere: memory low and high, the adapter's
// registers and font, a read half taken from the IDE controller, a tone
// still sounding, the mouse moved, shown and given a handler, interrupts
// off, a second gone.
void Disturb(VirtualPc& pc) {
  pc.WriteByte({0x5000, 0x0000}, 0xAB);
  pc.WriteByte({0xFFFF, 0x0110}, 0xCD);
  pc.WriteWord(Int13Vector, 0x1234);
  pc.OutByte(0x3C4, 0x02);
  pc.OutByte(0x3C5, 0x04);  // writes reach plane 2 only
  pc.OutByte(0x3C4, 0x04);
  pc.OutByte(0x3C5, 0x06);  // sequential addressing
  pc.OutByte(0x3CE, 0x06);
  pc.OutByte(0x3CF, 0x04);  // the planes at A0000h
  pc.WriteByte({0xA000, 0x0020}, 0x5A);
  pc.OutByte(0x1F6, 0xE0);
  pc.OutByte(0x1F2, 2);
  pc.OutByte(0x1F3, 1);
  pc.OutByte(0x1F7, 0x20);
  for (int word = 0; word < 10; ++word) pc.InWord(0x1F0);
  pc.OutByte(0x43, 0xB6);
  pc.OutByte(0x42, 0x34);
  pc.OutByte(0x42, 0x12);
  pc.OutByte(0x61, 0x03);
  pc.InByte(0x61);
  for (const uint16_t function : {0x0000, 0x0001, 0x0004, 0x000C}) {
    Registers mouse;
    mouse.ax = function;
    mouse.cx = 0x0100;
    mouse.dx = 0x0040;
    mouse.es = 0x6000;
    pc.Interrupt(0x33, mouse);
  }
  pc.DisableInterrupts();
  Registers delay;
  delay.ax = 0x8600;
  delay.cx = 0x000F;
  pc.Interrupt(0x15, delay);
}

void ExpectSame(const Observed& seen, const Observed& fresh, bool clock_kept) {
  const auto differs = std::mismatch(seen.memory.begin(), seen.memory.end(), fresh.memory.begin());
  // The tick count follows the clock, which a reset keeps going.
  constexpr uint32_t Ticks = 0x46C, TicksEnd = 0x471;
  auto at = static_cast<uint32_t>(differs.first - seen.memory.begin());
  if (clock_kept && at >= Ticks && at < TicksEnd) {
    at = TicksEnd + static_cast<uint32_t>(std::mismatch(seen.memory.begin() + TicksEnd, seen.memory.end(),
                                                        fresh.memory.begin() + TicksEnd).first -
                                          (seen.memory.begin() + TicksEnd));
  }
  EXPECT_EQ(at, MemoryBytes) << "memory differs at " << std::hex << at;
  EXPECT_TRUE(seen.planes == fresh.planes) << "the adapter's planes";
  EXPECT_EQ(seen.vga_registers, fresh.vga_registers);
  EXPECT_EQ(seen.ide_registers, fresh.ide_registers);
  EXPECT_EQ(seen.tones, fresh.tones);
  EXPECT_EQ(seen.speaker_port, fresh.speaker_port);
  EXPECT_EQ(seen.mouse.x, fresh.mouse.x);
  EXPECT_EQ(seen.mouse.y, fresh.mouse.y);
  EXPECT_EQ(seen.mouse.visible, fresh.mouse.visible);
  EXPECT_EQ(seen.mouse.handler, fresh.mouse.handler);
  EXPECT_EQ(seen.mouse.handler_mask, fresh.mouse.handler_mask);
  EXPECT_EQ(seen.interrupts, fresh.interrupts);
  if (!clock_kept) {
    EXPECT_EQ(seen.clock_ms, fresh.clock_ms);
  }
  EXPECT_EQ(seen.boot, fresh.boot);
}

// Both ways of starting again leave every part as a machine made anew
// leaves it: a reboot, as a machine just made and rebooted; a reset, as a
// machine just made, the clock aside.
TEST_F(ResetTest, ShouldLeaveEveryPartAsANewMachineHasIt) {
  config.boot.enabled = true;
  for (const bool reboot : {true, false}) {
    SCOPED_TRACE(reboot ? "reboot" : "reset");
    VirtualPc pc(config, console, "");
    Disturb(pc);
    reboot ? void(pc.Reboot()) : pc.Reset();
    const Observed seen = Observe(pc);
    VirtualPc fresh(config, console, "");
    if (reboot) fresh.Reboot();
    ExpectSame(seen, Observe(fresh), !reboot);
  }
}

}  // namespace
}  // namespace zv::pc
