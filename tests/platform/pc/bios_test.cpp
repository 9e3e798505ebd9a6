// What the BIOS shows a program at start: the data area, int 12h, the ROM
// and memory blocks from the machine folder, the vector table, and the
// text screen after mode 3.
#include <gtest/gtest.h>

#include <numeric>
#include <string_view>

#include "pc_test_support.h"
#include "platform/pc/rom.h"

namespace zv::pc {
namespace {

using namespace testing;

using BiosTest = VirtualPcTest;

TEST_F(BiosTest, ShouldReportMemorySizeAndDiskCountFromTheMachine) {
  // Settings go into config before the first Pc() call, because that call builds the machine from
  // them.
  config.bios.base_memory_kb = 639;
  WriteImage(folder / "second.img", 64 * 512);
  config.disks.push_back(HardDisk(folder / "second.img"));
  config.disks.back().drive = 0x81;
  config.disks.push_back(Diskette(folder / "absent.img"));
  Registers regs;
  Pc().Interrupt(0x12, regs);
  EXPECT_EQ(regs.ax, 639);
  EXPECT_EQ(Pc().ReadWord({0x0040, 0x0013}), 639);
  // The disk that the machine starts with plus second.img make two. The diskette is not counted
  // here.
  EXPECT_EQ(Pc().ReadByte({0x0040, 0x0075}), 2);
  // In the equipment word, bit 0 says diskette drives exist and bits 6-7 hold their number less
  // one, so a single drive gives 0001h under the mask. The drive counts although absent.img is
  // never created.
  EXPECT_EQ(Pc().ReadWord({0x0040, 0x0010}) & 0x00C1, 0x0001) << "one diskette drive";

  // The BIOS answers from its data area: lowering it lowers int 12h.
  Pc().WriteWord({0x0040, 0x0013}, 637);
  Pc().Interrupt(0x12, regs);
  EXPECT_EQ(regs.ax, 637);
}

TEST_F(BiosTest, ShouldMapTheRomFileAtF000AndNotLetTheProgramWriteIt) {
  std::vector<uint8_t> rom(65536);
  // Each 256-byte page is filled with its own page number, so a page mapped to the wrong place
  // shows up, and offset 0100h is known to hold 01h.
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i >> 8);
  WriteBytes(folder / "bios.rom", rom);
  config.bios.rom = folder / "bios.rom";
  EXPECT_EQ(ReadFar(Pc(), {0xF000, 0}, 65536), rom);
  Pc().WriteByte({0xF000, 0x0100}, 0x99);
  EXPECT_EQ(Pc().ReadByte({0xF000, 0x0100}), 0x01);
}

TEST_F(BiosTest, ShouldRefuseARomFileOfTheWrongSize) {
  WriteBytes(folder / "bios.rom", std::vector<uint8_t>(1000));
  config.bios.rom = folder / "bios.rom";
  // The exception comes out of building the machine, which happens inside this first Pc() call.
  EXPECT_THROW(Pc(), std::runtime_error);
}

TEST_F(BiosTest, ShouldBuildTheSameBuiltInRomOnEveryMachine) {
  const auto first = ReadFar(Pc(), {0xF000, 0}, 65536);
  EXPECT_EQ(first, BuiltInRom());
  FakeConsole other_console;
  VirtualPc other(config, other_console, "");
  EXPECT_EQ(ReadFar(other, {0xF000, 0}, 65536), first);
  // Not a constant fill: a ROM sum tells ROMs apart.
  EXPECT_NE(std::accumulate(first.begin(), first.end(), 0u), 65536u * first[0]);
}

TEST_F(BiosTest, ShouldPlaceMemoryBlocksAtTheirAddress) {
  WriteBytes(folder / "umb.bin", {0xDE, 0xAD, 0xBE, 0xEF});
  config.memory = {{{0xC800, 0x0010}, folder / "umb.bin"}};
  // C800:0010 and C801:0000 are the same linear address, C8010h, so the block is read back through
  // a different segment than the one configured.
  EXPECT_EQ(ReadFar(Pc(), {0xC801, 0x0000}, 4), (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
}

TEST_F(BiosTest, ShouldPointInt13AtTheFirstHookOrTheRomEntry) {
  config.bios.entry = {0xF000, 0xE3FE};
  // Vector 13h lies at 13h * 4 = 4Ch, with the offset word first and the segment word at 4Eh.
  EXPECT_EQ(Pc().ReadWord({0, 0x4C}), 0xE3FE);
  EXPECT_EQ(Pc().ReadWord({0, 0x4E}), 0xF000);
  machine::Int13Hook hook;
  hook.address = {0x9F00, 0x0123};
  config.int13_hooks = {hook};
  // The running machine has its vector already, so it is dropped and the next Pc() builds one with
  // the hook.
  pc.reset();
  EXPECT_EQ(Pc().ReadWord({0, 0x4C}), 0x0123);
  EXPECT_EQ(Pc().ReadWord({0, 0x4E}), 0x9F00);
}

TEST_F(BiosTest, ShouldClearTheTextPageAndHomeTheCursorOnModeThree) {
  // Cell 81 is row 1, column 1; the word stores character 58h and attribute 4Eh, giving the mode
  // set something to clear.
  Pc().WriteWord({0xB800, 2 * 81}, 0x4E58);
  Registers cursor;
  cursor.ax = 0x0200;
  cursor.dx = 0x0A05;  // row 10, column 5
  Pc().Interrupt(0x10, cursor);
  EXPECT_EQ(Pc().Screen().cursor_row, 10);
  EXPECT_EQ(Pc().Screen().cursor_column, 5);

  Registers mode;
  mode.ax = 0x0003;
  Pc().Interrupt(0x10, mode);
  const ScreenView screen = Pc().Screen();
  // 80 columns by 25 rows at two bytes a cell: the character at the even index, its attribute
  // after it.
  for (size_t i = 0; i < 4000; i += 2) {
    ASSERT_EQ(screen.cells[i], 0x20) << i;
    ASSERT_EQ(screen.cells[i + 1], 0x07) << i;
  }
  EXPECT_EQ(screen.cursor_row, 0);
  EXPECT_EQ(screen.cursor_column, 0);

  Registers query;
  query.ax = 0x0F00;
  Pc().Interrupt(0x10, query);
  EXPECT_EQ(query.al(), 0x03);
  EXPECT_EQ(query.ah(), 80);
  EXPECT_EQ(query.bh(), 0);
}

TEST_F(BiosTest, ShouldHideTheCursorWithBitFiveOfTheStartLine) {
  Registers shape;
  shape.ax = 0x0100;
  shape.cx = 0x2000;
  Pc().Interrupt(0x10, shape);
  EXPECT_FALSE(Pc().Screen().cursor_visible);
  shape.ax = 0x0100;
  shape.cx = 0x0607;
  Pc().Interrupt(0x10, shape);
  EXPECT_TRUE(Pc().Screen().cursor_visible);
  Registers get;
  get.ax = 0x0300;
  Pc().Interrupt(0x10, get);
  EXPECT_EQ(get.cx, 0x0607);
}

TEST_F(BiosTest, ShouldWriteTeletypeTextAndRingTheBell) {
  for (char c : std::string_view("OK\r\n\a")) {
    Registers regs;
    // The cast to an unsigned byte keeps a negative char from sign-extending into AH, which holds
    // function 0Eh.
    regs.ax = static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c));
    Pc().Interrupt(0x10, regs);
  }
  EXPECT_EQ(Pc().ReadByte({0xB800, 0}), 'O');
  EXPECT_EQ(Pc().ReadByte({0xB800, 2}), 'K');
  EXPECT_EQ(Pc().Screen().cursor_row, 1);
  // The carriage return brings the column to 0 and the line feed moves to row 1. A bell printed as
  // a character would leave the column at 1.
  EXPECT_EQ(Pc().Screen().cursor_column, 0);
  ASSERT_EQ(Pc().Tones().size(), 1u);
  EXPECT_GT(Pc().Tones()[0].frequency_hz, 0u);
  EXPECT_GT(Pc().Tones()[0].duration_ms, 0u);
}

TEST_F(BiosTest, ShouldAnswerTheDesqviewVersionCallOnlyUnderDesqview) {
  for (auto [environment, desqview] : {std::pair{machine::Environment::Dos, false},
                                       {machine::Environment::Windows, false},
                                       {machine::Environment::Desqview, true}}) {
    config.dos.environment = environment;
    // The environment is taken up when the machine is built, so each case needs a new one.
    pc.reset();
    Registers regs;
    regs.ax = 0x1022;
    // BX starts at zero, so a nonzero value afterwards can only be the answer.
    regs.bx = 0;
    Pc().Interrupt(0x15, regs);
    EXPECT_EQ(regs.bx != 0, desqview);
    EXPECT_EQ(regs.Carry(), !desqview);
  }
}

}  // namespace
}  // namespace zv::pc
