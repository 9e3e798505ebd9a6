// The boot before DOS: each way a boot sector can end the stage, the drive
// it boots from, and what it leaves in memory and on the screen.
#include <gtest/gtest.h>

#include "pc_test_support.h"

namespace zv::pc {
namespace {

using namespace testing;

using Bytes = std::vector<uint8_t>;

std::string TopRow(VirtualPc& pc) {
  const ScreenView screen = pc.Screen();
  std::string row;
  for (int column = 0; column < 80; ++column) row += static_cast<char>(screen.cells[column * 2]);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST(BootStageTest, ShouldEndWhereTheBootSectorStops) {
  struct Case {
    const char* what;
    Bytes code;
    BootEnd end;
    FarAddress at;
  } cases[] = {
      {"asks for a key", {0x31, 0xC0, 0xCD, 0x16}, BootEnd::KeyWait, {0x0000, 0x7C04}},
      {"jumps to IO.SYS", {0xEA, 0x00, 0x00, 0x70, 0x00}, BootEnd::HandedOver, {0x0070, 0x0000}},
      {"calls int 19h", {0x90, 0xCD, 0x19}, BootEnd::Bootstrap, {0x0000, 0x7C03}},
      {"calls int 18h", {0xCD, 0x18}, BootEnd::NoSystem, {0x0000, 0x7C02}},
      {"halts", {0x90, 0xF4}, BootEnd::Halted, {0x0000, 0x7C01}},
      {"an invalid instruction", {0x0F, 0xFF}, BootEnd::InvalidOpcode, {0x0000, 0x7C00}},
      // The ROM ignores the write and the code goes on to its HLT.
      {"writes into the ROM", {0xB8, 0x00, 0xF0, 0x8E, 0xD8, 0xA2, 0x00, 0x00, 0xF4}, BootEnd::Halted, {0x0000, 0x7C08}},
      {"jumps to the reset address", {0xEA, 0x00, 0x00, 0xFF, 0xFF}, BootEnd::Reboot, {0xFFFF, 0x0000}},
      {"returns", {0xCB}, BootEnd::Returned, {0x0A10, 0x0000}},
      {"never ends", {0xEB, 0xFE}, BootEnd::BudgetSpent, {0x0000, 0x7C00}},
      // No DOS yet: int 20h and int 21h AH=4Ch return at once.
      {"ends a DOS program", {0xCD, 0x20, 0xB8, 0x00, 0x4C, 0xCD, 0x21, 0xF4}, BootEnd::Halted, {0x0000, 0x7C07}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    machine::MachineConfig config = SmallMachine(folder);
    config.boot.budget = 50'000;
    PutSector(folder / "hdd.img", 0, BootSector(c.code));
    FakeConsole console;
    VirtualPc pc(config, console, "");
    EXPECT_EQ(pc.boot().end, c.end) << c.what << ": " << pc.boot().Describe();
    EXPECT_EQ(pc.boot().at, c.at) << c.what << ": " << pc.boot().Describe();
    EXPECT_EQ(pc.boot().drive, 0x80) << c.what;
    // DOS starts after it whatever the boot did.
    Registers regs;
    regs.ax = 0x3000;
    pc.Interrupt(0x21, regs);
    EXPECT_EQ(regs.al(), 6) << c.what;
  }
}

TEST(BootStageTest, ShouldRunTheBootWithTheBiosServicesAndLeaveWhatItDid) {
  TempFolder folder;
  machine::MachineConfig config = SmallMachine(folder);
  // MOV [0500h],DL; MOV AH,0Eh; MOV AL,'H'; INT 10h; MOV AL,'i'; INT 10h;
  // MOV AX,0201h; MOV CX,0002h; MOV DH,0; MOV BX,8000h; INT 13h;
  // JMP 0000:8000, where the second sector stores 77h at 0501h and halts.
  PutSector(folder / "hdd.img", 0,
            BootSector({0x88, 0x16, 0x00, 0x05, 0xB4, 0x0E, 0xB0, 0x48, 0xCD, 0x10, 0xB0, 0x69, 0xCD, 0x10,
                        0xB8, 0x01, 0x02, 0xB9, 0x02, 0x00, 0xB6, 0x00, 0xBB, 0x00, 0x80, 0xCD, 0x13, 0xEA,
                        0x00, 0x80, 0x00, 0x00}));
  PutSector(folder / "hdd.img", 1, BootSector({0xC6, 0x06, 0x01, 0x05, 0x77, 0xF4}, false));
  FakeConsole console;
  VirtualPc pc(config, console, "");
  EXPECT_EQ(pc.boot().end, BootEnd::Halted) << pc.boot().Describe();
  EXPECT_EQ(pc.boot().at, (FarAddress{0x0000, 0x8005}));
  EXPECT_EQ(pc.ReadByte({0, 0x0500}), 0x80) << "DL is the boot drive";
  EXPECT_EQ(pc.ReadByte({0, 0x0501}), 0x77) << "the sector int 13h read ran";
  EXPECT_EQ(TopRow(pc), "Hi") << "the boot's text stays on the screen";
}

TEST(BootStageTest, ShouldBootFromTheFirstDriveOfTheOrderThatHasABootSector) {
  struct Case {
    const char* what;
    bool disk_signature;
    bool diskette;
    std::vector<uint8_t> order;
    bool enabled;
    BootEnd end;
    uint8_t drive;
  } cases[] = {
      {"the hard disk", true, true, {0x80, 0x00}, true, BootEnd::Halted, 0x80},
      {"A: first with a diskette in it", true, true, {0x00, 0x80}, true, BootEnd::Halted, 0x00},
      {"A: first but no diskette", true, false, {0x00, 0x80}, true, BootEnd::Halted, 0x80},
      {"a hard disk without the signature", false, true, {0x80, 0x00}, true, BootEnd::Halted, 0x00},
      {"nothing to boot", false, false, {0x80, 0x00}, true, BootEnd::NoBootSector, 0x00},
      {"switched off", true, true, {0x80, 0x00}, false, BootEnd::Off, 0x00},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    machine::MachineConfig config = SmallMachine(folder);
    PutSector(folder / "hdd.img", 0, BootSector({0xF4}, c.disk_signature));
    if (c.diskette) {
      WriteBytes(folder / "floppy.img", Bytes(1474560, 0));
      PutSector(folder / "floppy.img", 0, BootSector({0xF4}));
    }
    config.disks.push_back(Diskette(folder / "floppy.img"));
    config.boot.order = c.order;
    config.boot.enabled = c.enabled;
    FakeConsole console;
    VirtualPc pc(config, console, "");
    EXPECT_EQ(pc.boot().end, c.end) << c.what << ": " << pc.boot().Describe();
    EXPECT_EQ(pc.boot().drive, c.drive) << c.what;
  }
}

// Boot after boot on one machine, as the scan of a collection does: each
// starts on the machine as power-on left it, and runs the code now on the
// disk even where it differs from the last in a byte.
TEST(BootStageTest, ShouldBootAgainOnTheMachineAsPowerOnLeftIt) {
  TempFolder folder;
  machine::MachineConfig config = SmallMachine(folder);
  // MOV word [004Ch],1234h (the int 13h vector); DEC word [0413h] (the
  // memory size); MOV byte [0600h],11h; MOV AH,0Eh; MOV AL,'H'; INT 10h;
  // a tone on the speaker (OUT 61h,3); HLT.
  const Bytes resident = {0xC7, 0x06, 0x4C, 0x00, 0x34, 0x12, 0xFF, 0x0E, 0x13, 0x04, 0xC6, 0x06, 0x00,
                          0x06, 0x11, 0xB4, 0x0E, 0xB0, 0x48, 0xCD, 0x10, 0xB0, 0x03, 0xE6, 0x61, 0xF4};
  PutSector(folder / "hdd.img", 0, BootSector(resident));
  FakeConsole console;
  VirtualPc pc(config, console, "");
  ASSERT_EQ(pc.boot().end, BootEnd::Halted) << pc.boot().Describe();
  const uint16_t memory_kb = pc.ReadWord({0x40, 0x13});
  for (int boot = 0; boot < 2; ++boot) {
    if (boot != 0) pc.Reboot();
    EXPECT_EQ(pc.boot().end, BootEnd::Halted) << pc.boot().Describe();
    EXPECT_EQ(pc.ReadWord({0, 0x4C}), 0x1234);
    EXPECT_EQ(pc.ReadWord({0x40, 0x13}), memory_kb) << "taken once, not once a boot";
    EXPECT_EQ(TopRow(pc), "H");
  }
  // The same code but one byte: the new byte is what runs.
  Bytes changed = resident;
  changed[14] = 0x22;
  PutSector(folder / "hdd.img", 0, BootSector(changed));
  pc.Reboot();
  EXPECT_EQ(pc.ReadByte({0, 0x0600}), 0x22);
  EXPECT_EQ(pc.ReadWord({0x40, 0x13}), memory_kb);
  // Other code: nothing of the resident boot is left.
  PutSector(folder / "hdd.img", 0, BootSector({0xF4}));
  pc.Reboot();
  EXPECT_EQ(pc.boot().end, BootEnd::Halted);
  EXPECT_EQ(pc.boot().at, (FarAddress{0x0000, 0x7C00}));
  EXPECT_NE(pc.ReadWord({0, 0x4C}), 0x1234);
  EXPECT_EQ(pc.ReadWord({0x40, 0x13}), memory_kb + 1);
  EXPECT_EQ(pc.ReadByte({0, 0x0600}), 0x00);
  EXPECT_EQ(TopRow(pc), "");
  EXPECT_TRUE(pc.Tones().empty());
  // No boot sector: its place is as power-on left it.
  PutSector(folder / "hdd.img", 0, BootSector({0xF4}, false));
  pc.Reboot();
  EXPECT_EQ(pc.boot().end, BootEnd::NoBootSector);
  EXPECT_EQ(pc.ReadByte({0, 0x7C00}), 0x00);
}

// DOS records the int 13h handler the boot left (int 2Fh AX=1300h answers
// it) unless machine.toml says otherwise; the [[int13-hook]] residents go
// on the vector after it, over the boot's handler.
TEST(BootStageTest, ShouldLeaveDosTheInt13HandlerTheBootLeft) {
  // XOR AX,AX; MOV DS,AX; MOV WORD [004Ch],0040h; MOV WORD [004Eh],9000h;
  // MOV AX,9000h; MOV ES,AX; MOV BYTE [ES:0040h],CFh; HLT: an IRET at
  // 9000:0040, a handler of its own on vector 13h.
  const Bytes hooks_int13 = {0x31, 0xC0, 0x8E, 0xD8, 0xC7, 0x06, 0x4C, 0x00, 0x40, 0x00, 0xC7, 0x06,
                             0x4E, 0x00, 0x00, 0x90, 0xB8, 0x00, 0x90, 0x8E, 0xC0, 0x26, 0xC6, 0x06,
                             0x40, 0x00, 0xCF, 0xF4};
  const FarAddress boots_handler{0x9000, 0x0040};
  const FarAddress hook{0xC800, 0x0000};
  struct Case {
    const char* what;
    Bytes boot;
    std::optional<FarAddress> recorded;
    bool with_hook;
    FarAddress dos_reports;
    FarAddress vector;
  } cases[] = {
      {"a boot that leaves the ROM", {0xF4}, std::nullopt, false, FarAddress{0xF000, 0xEC59}, FarAddress{0xF000, 0xEC59}},
      {"a boot that hooks int 13h", hooks_int13, std::nullopt, false, boots_handler, boots_handler},
      {"recorded-int13 given", hooks_int13, FarAddress{0x0000, 0x0000}, false, {0x0000, 0x0000}, boots_handler},
      {"a hook after the boot", hooks_int13, std::nullopt, true, boots_handler, hook},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    machine::MachineConfig config = SmallMachine(folder);
    PutSector(folder / "hdd.img", 0, BootSector(c.boot));
    config.dos.recorded_int13 = c.recorded;
    if (c.with_hook) {
      machine::Int13Hook settings;
      settings.address = hook;
      config.int13_hooks = {settings};
    }
    FakeConsole console;
    VirtualPc pc(config, console, "");
    Registers regs;
    regs.ax = 0x1300;
    regs.ds = 0x1111;
    regs.dx = 0x2222;
    pc.Interrupt(0x2F, regs);
    EXPECT_EQ((FarAddress{regs.ds, regs.dx}), c.dos_reports) << c.what;
    EXPECT_EQ((FarAddress{pc.ReadWord({0, 0x4E}), pc.ReadWord({0, 0x4C})}), c.vector) << c.what;
    if (c.with_hook) {
      // The hook hands on to the boot's handler: its IRET, with AH as given.
      Registers status;
      status.ax = 0x0100;
      pc.Interrupt(0x13, status);
      EXPECT_EQ(status.ax, 0x0100) << c.what << ": the boot's handler answered";
    }
  }
}

// As it loads, DOS resets the boot drive and reads its first sector
// through the vector the boot left: a resident handler sees both calls.
TEST(BootStageTest, ShouldLetWhatTheBootLeftSeeTheCallsDosMakesAsItLoads) {
  TempFolder folder;
  machine::MachineConfig config = SmallMachine(folder);
  // XOR AX,AX; MOV DS,AX; MOV AX,[004Ch]; MOV [7D00h],AX; MOV AX,[004Eh];
  // MOV [7D02h],AX; MOV WORD [004Ch],7C80h; MOV WORD [004Eh],0; HLT.
  Bytes sector = BootSector({0x31, 0xC0, 0x8E, 0xD8, 0xA1, 0x4C, 0x00, 0xA3, 0x00, 0x7D, 0xA1, 0x4E, 0x00, 0xA3,
                             0x02, 0x7D, 0xC7, 0x06, 0x4C, 0x00, 0x80, 0x7C, 0xC7, 0x06, 0x4E, 0x00, 0x00, 0x00,
                             0xF4});
  // At 7C80h the handler notes AH at 0501h + the count at 0500h and jumps
  // on: PUSH DS; PUSH BX; XOR BX,BX; MOV DS,BX; MOV BL,[0500h];
  // MOV [BX+0501h],AH; INC BYTE [0500h]; POP BX; POP DS; JMP FAR [CS:7D00h].
  const Bytes handler = {0x1E, 0x53, 0x31, 0xDB, 0x8E, 0xDB, 0x8A, 0x1E, 0x00, 0x05, 0x88, 0xA7, 0x01,
                         0x05, 0xFE, 0x06, 0x00, 0x05, 0x5B, 0x1F, 0x2E, 0xFF, 0x2E, 0x00, 0x7D};
  std::copy(handler.begin(), handler.end(), sector.begin() + 0x80);
  PutSector(folder / "hdd.img", 0, sector);
  FakeConsole console;
  VirtualPc pc(config, console, "");
  ASSERT_EQ(pc.boot().end, BootEnd::Halted) << pc.boot().Describe();
  EXPECT_EQ(pc.ReadByte({0, 0x0500}), 2) << "two int 13h calls";
  EXPECT_EQ(pc.ReadByte({0, 0x0501}), 0x00) << "a reset first";
  EXPECT_EQ(pc.ReadByte({0, 0x0502}), 0x02) << "then a read";
  EXPECT_EQ(ReadFar(pc, {machine::DosDiskBufferSegment, 0}, 512), sector) << "of the boot sector";
}

// A boot that leaves int 13h on code that never comes back: DOS's calls
// give up after the boot's budget and the machine starts; the program's
// own call meets the same code.
TEST(BootStageTest, ShouldStartDosWhenTheBootLeftInt13OnCodeThatNeverComesBack) {
  TempFolder folder;
  machine::MachineConfig config = SmallMachine(folder);
  config.boot.budget = 50'000;
  // XOR AX,AX; MOV DS,AX; MOV WORD [004Ch],7C40h; MOV WORD [004Eh],0; HLT;
  // and at 7C40h JMP $.
  Bytes sector = BootSector({0x31, 0xC0, 0x8E, 0xD8, 0xC7, 0x06, 0x4C, 0x00, 0x40, 0x7C, 0xC7, 0x06, 0x4E, 0x00,
                             0x00, 0x00, 0xF4});
  sector[0x40] = 0xEB;
  sector[0x41] = 0xFE;
  PutSector(folder / "hdd.img", 0, sector);
  FakeConsole console;
  VirtualPc pc(config, console, "");
  EXPECT_EQ(pc.boot().end, BootEnd::Halted) << pc.boot().Describe();
  EXPECT_EQ(pc.cpu().CallBudget(), Cpu::DefaultCallBudget) << "the program's calls keep their own budget";
  pc.cpu().SetCallBudget(100'000);
  Registers regs;
  EXPECT_THROW(pc.Interrupt(0x13, regs), GuestCodeFault);
}

}  // namespace
}  // namespace zv::pc
