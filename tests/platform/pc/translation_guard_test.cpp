// Far calls and jumps through a register, which the processor library would
// abort the process on: wherever and however they come to be in memory,
// the run ends there as an invalid instruction, and everything else runs.
#include "platform/pc/translation_guard.h"

#include <gtest/gtest.h>

#include "pc_test_support.h"

namespace zv::pc {
namespace {

using namespace testing;

using Bytes = std::vector<uint8_t>;

TEST(TranslationGuard, ShouldRefuseOnlyFarTransfersThroughARegister) {
  const struct {
    Bytes code;
    bool refused;
  } cases[] = {
      {{0xFF, 0xD8}, true},         // CALL FAR AX
      {{0xFF, 0xDF}, true},         // CALL FAR DI
      {{0xFF, 0xE8}, true},         // JMP FAR AX
      {{0xFF, 0xEF}, true},         // JMP FAR DI
      {{0x2E, 0x66, 0xFF, 0xEB}, true},
      {{0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0xFF, 0xD8}, true},
      // One prefix more is longer than an instruction may be.
      {{0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0xFF, 0xD8}, false},
      {{0xFF, 0x1E, 0x00, 0x80}, false},  // CALL FAR [8000h]
      {{0xFF, 0xD0}, false},              // CALL AX
      {{0xFF, 0xE0}, false},              // JMP AX
      {{0xFF, 0xF8}, false},              // invalid, but refused by the library itself
      {{0x0F, 0xFF, 0xD8}, false},
      {{0xB8, 0xFF, 0xD8}, false},        // MOV AX,D8FFh
      {{0xFF}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRefusedFarTransfer(c.code, 0), c.refused) << ::testing::PrintToString(c.code);
}

// A look where memory was written finds what a look at all of it would:
// prefixes before the written bytes included, and exits that went.
TEST(TranslationGuard, ShouldFindAroundAWriteWhatALookAtAllMemoryFinds) {
  Bytes memory(MemoryBytes, 0x00);
  TranslationGuard guard(memory);
  EXPECT_FALSE(guard.Rescan());
  memory[0x100] = 0x2E;  // CS: and an operand size prefix, written long before
  memory[0x101] = 0x66;
  memory[0x102] = 0xFF;  // then CALL FAR AX after them
  memory[0x103] = 0xD8;
  EXPECT_TRUE(guard.Rescan(0x102, 0x104));
  EXPECT_EQ(guard.exits(), (std::set<uint64_t>{0x100, 0x101, 0x102}));
  TranslationGuard whole(memory);
  whole.Rescan();
  EXPECT_EQ(whole.exits(), guard.exits());
  memory[0x103] = 0xD0;  // CALL AX: nothing to stop at
  EXPECT_TRUE(guard.Rescan(0x103, 0x104));
  EXPECT_TRUE(guard.exits().empty());
  EXPECT_EQ(guard.TakeStale(), (std::set<uint64_t>{0x100, 0x101, 0x102}));
  EXPECT_FALSE(guard.Rescan(0x800, 0x900));
}

// A guest write is looked at as it is made, most of them by their bytes
// alone: whatever the bytes around it and whatever it writes, the exits
// after it are those a look at all memory finds. Every write of one or two
// bytes out of those that matter (FFh, the ModR/M bytes of a far transfer
// through a register and of others, prefixes, plain bytes) into every
// neighbourhood of such bytes: a prefix or ModR/M byte written beside an FFh
// already there, a prefix before a run of them, an exit overwritten.
TEST(TranslationGuard, ShouldKeepTheExitsAsALookAtAllMemoryWouldAfterAnyWrite) {
  constexpr uint8_t Written[] = {0x00, 0x2E, 0x66, 0xFF, 0xD8, 0xE8, 0x1E, 0xD0};
  constexpr uint8_t Around[] = {0x00, 0x2E, 0xFF, 0xD8, 0x1E};
  constexpr uint32_t At = 8;      // the write's place in a small memory
  constexpr uint32_t From = At - 2, To = At + 4;  // the bytes of memory chosen
  std::vector<uint8_t> memory(24, 0x00);
  size_t neighbourhoods = 1;
  for (uint32_t i = From; i < To; ++i) neighbourhoods *= std::size(Around);
  for (size_t pick = 0; pick < neighbourhoods; ++pick) {
    size_t rest = pick;
    for (uint32_t i = From; i < To; ++i, rest /= std::size(Around)) memory[i] = Around[rest % std::size(Around)];
    // A prefix further back, so that a run of them may lead to the write.
    memory[From - 1] = memory[From] == 0x2E ? 0x66 : 0x00;
    const std::vector<uint8_t> before = memory;
    for (int size = 1; size <= 2; ++size) {
      for (const uint8_t low : Written) {
        for (const uint8_t high : Written) {
          if (size == 1 && high != Written[0]) continue;
          memory = before;
          TranslationGuard guard(memory);
          guard.Rescan();
          const uint64_t value = low | (uint64_t{high} << 8);
          guard.Writing(At, size, value);
          memory[At] = low;
          if (size == 2) memory[At + 1] = high;
          TranslationGuard whole(memory);
          whole.Rescan();
          ASSERT_EQ(guard.exits(), whole.exits())
              << "memory " << ::testing::PrintToString(before) << ", " << size << " bytes of " << std::hex << value;
        }
      }
    }
  }
}

// An instruction in the last bytes of RAM runs on into the ROM: a look at
// the memory keeps the exit a write made there, as a look at all of it finds.
TEST(TranslationGuard, ShouldKeepAnExitWhoseInstructionRunsOutOfRam) {
  const struct {
    Bytes rom;      // the ROM's first bytes
    uint8_t last;   // written at the last byte of RAM before the ROM
  } cases[] = {
      {{0xD8}, 0xFF},        // FFh in RAM, its ModR/M byte in the ROM
      {{0xFF, 0xE8}, 0x2E},  // a prefix in RAM, the far jump in the ROM
  };
  for (const auto& c : cases) {
    Bytes memory(MemoryBytes, 0x00);
    std::copy(c.rom.begin(), c.rom.end(), memory.begin() + RomStart);
    TranslationGuard guard(memory);
    guard.Rescan();
    EXPECT_TRUE(guard.Writing(RomStart - 1, 1, c.last));
    memory[RomStart - 1] = c.last;
    const std::set<uint64_t> exits{RomStart - 1};
    EXPECT_EQ(guard.exits(), exits);
    guard.Rescan(RomStart - 16, RomStart);
    EXPECT_EQ(guard.exits(), exits) << std::hex << int{c.last};
    TranslationGuard whole(memory);
    whole.Rescan();
    EXPECT_EQ(whole.exits(), exits) << std::hex << int{c.last};
  }
}

TEST(TranslationGuard, ShouldEndTheBootAsAnInvalidInstructionWhereverTheInstructionComesFrom) {
  struct Case {
    const char* what;
    Bytes code;
    Bytes second_sector;
    BootEnd end;
    FarAddress at;
  } cases[] = {
      {"at the start", {0xFF, 0xD8}, {}, BootEnd::InvalidOpcode, {0x0000, 0x7C00}},
      {"after other code", {0x90, 0x40, 0x26, 0xFF, 0xE8}, {}, BootEnd::InvalidOpcode, {0x0000, 0x7C02}},
      // MOV WORD [8000h],D8FFh; JMP 0000:8000
      {"written by the boot code, then jumped to",
       {0xC7, 0x06, 0x00, 0x80, 0xFF, 0xD8, 0xEA, 0x00, 0x80, 0x00, 0x00}, {}, BootEnd::InvalidOpcode,
       {0x0000, 0x8000}},
      // MOV WORD [7C06h],D8FFh; NOP...: the block it runs in is made again.
      {"written just ahead of itself", {0xC7, 0x06, 0x06, 0x7C, 0xFF, 0xD8, 0x90, 0x90, 0xF4}, {},
       BootEnd::InvalidOpcode, {0x0000, 0x7C06}},
      // MOV AX,0201h; MOV CX,0002h; MOV DH,0; MOV BX,8000h; INT 13h; JMP 0000:8000
      {"read from the disk by int 13h",
       {0xB8, 0x01, 0x02, 0xB9, 0x02, 0x00, 0xB6, 0x00, 0xBB, 0x00, 0x80, 0xCD, 0x13, 0xEA, 0x00, 0x80, 0x00, 0x00},
       {0x90, 0xFF, 0xE9}, BootEnd::InvalidOpcode, {0x0000, 0x8001}},
      // MOV AX,FFFFh; MOV DS,AX; MOV WORD [0010h],E8FFh; JMP FFFF:0010
      {"in the high memory area above 1 MiB",
       {0xB8, 0xFF, 0xFF, 0x8E, 0xD8, 0xC7, 0x06, 0x10, 0x00, 0xFF, 0xE8, 0xEA, 0x10, 0x00, 0xFF, 0xFF}, {},
       BootEnd::InvalidOpcode, {0xFFFF, 0x0010}},
      // MOV AX,B000h; MOV DS,AX; MOV BYTE [0001h],D8h; MOV AX,AFFFh; MOV DS,AX;
      // MOV WORD [000Fh],FF00h: its low byte in the adapter's window, its FFh
      // at B000:0000; JMP B000:0000
      {"written by a word that starts in the adapter's window",
       {0xB8, 0x00, 0xB0, 0x8E, 0xD8, 0xC6, 0x06, 0x01, 0x00, 0xD8, 0xB8, 0xFF, 0xAF, 0x8E, 0xD8, 0xC7, 0x06, 0x0F,
        0x00, 0x00, 0xFF, 0xEA, 0x00, 0x00, 0x00, 0xB0},
       {}, BootEnd::InvalidOpcode, {0xB000, 0x0000}},
      // MOV AX,FFFFh; MOV DS,AX; MOV BYTE [0011h],D8h; MOV AX,F000h; MOV DS,AX;
      // MOV WORD [FFFFh],FF00h: from the ROM's last byte into the high memory
      // area; JMP FFFF:0010
      {"written by a word that starts in the ROM",
       {0xB8, 0xFF, 0xFF, 0x8E, 0xD8, 0xC6, 0x06, 0x11, 0x00, 0xD8, 0xB8, 0x00, 0xF0, 0x8E, 0xD8, 0xC7, 0x06, 0xFF,
        0xFF, 0x00, 0xFF, 0xEA, 0x10, 0x00, 0xFF, 0xFF},
       {}, BootEnd::InvalidOpcode, {0xFFFF, 0x0010}},
      // MOV WORD [7C08h],F490h over a far call that was there: it halts.
      {"overwritten before it runs", {0xC7, 0x06, 0x08, 0x7C, 0x90, 0xF4, 0x90, 0x90, 0xFF, 0xD8}, {},
       BootEnd::Halted, {0x0000, 0x7C09}},
      // The same bytes inside other instructions: MOV AX,D8FFh; HLT.
      {"inside another instruction", {0xB8, 0xFF, 0xD8, 0xF4}, {}, BootEnd::Halted, {0x0000, 0x7C03}},
      // CALL FAR [7C10h] to a HLT at 0000:7C20.
      {"a far call through memory", {0xFF, 0x1E, 0x10, 0x7C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x7C, 0x00,
                                     0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF4},
       {}, BootEnd::Halted, {0x0000, 0x7C20}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    machine::MachineConfig config = SmallMachine(folder);
    config.boot.budget = 50'000;
    Bytes image = ReadBytes(folder / "hdd.img");
    const Bytes first = BootSector(c.code);
    std::copy(first.begin(), first.end(), image.begin());
    Bytes second(512, 0);
    std::copy(c.second_sector.begin(), c.second_sector.end(), second.begin());
    std::copy(second.begin(), second.end(), image.begin() + 512);
    WriteBytes(folder / "hdd.img", image);
    FakeConsole console;
    VirtualPc pc(config, console, "");
    EXPECT_EQ(pc.boot().end, c.end) << c.what << ": " << pc.boot().Describe();
    EXPECT_EQ(pc.boot().at, c.at) << c.what << ": " << pc.boot().Describe();
  }
}

}  // namespace
}  // namespace zv::pc
