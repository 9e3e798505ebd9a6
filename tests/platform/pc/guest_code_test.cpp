// Guest x86 code on the real processor: it runs where a vector or a far
// call leads, calls the machine's services and the program's handlers and
// is called back by them, traps instruction by instruction, reaches the
// ports, and ends with a clear message when it does not come back.
#include <gtest/gtest.h>

#include "pc_test_support.h"
#include "platform/pc/cpu.h"

namespace zv::pc {
namespace {

using namespace testing;

using Bytes = std::vector<uint8_t>;

class GuestCodeTest : public ::testing::Test {
 protected:
  void Put(FarAddress at, const Bytes& code) { pc.WriteBlock(at, code); }
  void SetVector(uint8_t n, FarAddress to) {
    pc.WriteWord({0, static_cast<uint16_t>(n * 4)}, to.offset);
    pc.WriteWord({0, static_cast<uint16_t>(n * 4 + 2)}, to.segment);
  }

  TempFolder folder;
  machine::MachineConfig config = SmallMachine(folder);
  FakeConsole console;
  VirtualPc pc{config, console, ""};
};

TEST_F(GuestCodeTest, ShouldRunGuestCodeBehindAVectorAndComeBackWithItsRegisters) {
  // MOV AX,1234h; ADD BX,AX; STC; RETF 2 (the flags it leaves come back)
  Put({0x2000, 0x0010}, {0xB8, 0x34, 0x12, 0x01, 0xC3, 0xF9, 0xCA, 0x02, 0x00});
  SetVector(0x60, {0x2000, 0x0010});
  Registers regs;
  regs.bx = 0x0001;
  regs.ds = 0x1111;
  pc.Interrupt(0x60, regs);
  EXPECT_EQ(regs.ax, 0x1234);
  EXPECT_EQ(regs.bx, 0x1235);
  EXPECT_EQ(regs.ds, 0x1111);
  EXPECT_TRUE(regs.Carry());
}

TEST_F(GuestCodeTest, ShouldLetGuestCodeAndTheProgramsHandlersCallEachOther) {
  // Guest code at 2000:0000 calls INT 61h, a handler of the program's,
  // which calls INT 62h, guest code again, before it returns.
  Put({0x2000, 0x0000}, {0xCD, 0x61, 0x41, 0xCF});              // INT 61h; INC CX; IRET
  Put({0x2000, 0x0100}, {0x81, 0xC2, 0x00, 0x01, 0xCF});        // ADD DX,0100h; IRET
  SetVector(0x60, {0x2000, 0x0000});
  SetVector(0x62, {0x2000, 0x0100});
  std::vector<uint16_t> seen;
  SetVector(0x61, pc.InstallProgramHandler([&](InterruptFrame& frame) {
    seen.push_back(frame.cs);
    seen.push_back(frame.ip);
    pc.Interrupt(0x62, frame.regs);
    frame.regs.cx = static_cast<uint16_t>(frame.regs.cx + 0x10);
  }));
  Registers regs;
  pc.Interrupt(0x60, regs);
  EXPECT_EQ(seen, (std::vector<uint16_t>{0x2000, 0x0002})) << "the frame guest code pushed";
  EXPECT_EQ(regs.dx, 0x0100);
  EXPECT_EQ(regs.cx, 0x0011);
  // And the machine's own services answer guest code: INT 12h.
  Put({0x2000, 0x0200}, {0xCD, 0x12, 0xCF});
  SetVector(0x63, {0x2000, 0x0200});
  regs = {};
  pc.Interrupt(0x63, regs);
  EXPECT_EQ(regs.ax, config.bios.base_memory_kb);
}

TEST_F(GuestCodeTest, ShouldTrapAfterEveryInstructionWhileTheTrapFlagIsSet) {
  // NOP; NOP; INC AX; IRET entered by a far call with TF in force.
  Put({0x2000, 0x0000}, {0x90, 0x90, 0x40, 0xCF});
  std::vector<FarAddress> traps;
  SetVector(1, pc.InstallProgramHandler([&](InterruptFrame& frame) {
    traps.push_back({frame.cs, frame.ip});
    if (traps.size() == 3) frame.flags &= static_cast<uint16_t>(~FlagTrap);  // stop before INC AX runs
  }));
  Registers regs;
  regs.flags = FlagTrap;
  pc.CallFarWithFlags({0x2000, 0x0000}, regs);
  EXPECT_EQ(traps, (std::vector<FarAddress>{{0x2000, 0}, {0x2000, 1}, {0x2000, 2}}));
  EXPECT_EQ(regs.ax, 1);
  EXPECT_TRUE(regs.flags & FlagTrap) << "the IRET gives back the caller's flags";
}

TEST_F(GuestCodeTest, ShouldRunTheNewCodeAfterTheMachineWroteOverCodeThatRan) {
  SetVector(0x60, {0x2000, 0x0000});
  for (uint8_t value : {0x11, 0x22}) {
    // A sector read or DOS puts new code where old code has run.
    Put({0x2000, 0x0000}, {0xB0, value, 0xCF});  // MOV AL,value; IRET
    Registers regs;
    pc.Interrupt(0x60, regs);
    EXPECT_EQ(regs.al(), value);
  }
}

TEST_F(GuestCodeTest, ShouldReachTheIdeControllerThroughInAndOut) {
  // MOV DX,1F6h; MOV AL,0A0h; OUT DX,AL; MOV DL,0F7h; IN AL,DX; IRET
  Put({0x2000, 0x0000}, {0xBA, 0xF6, 0x01, 0xB0, 0xA0, 0xEE, 0xB2, 0xF7, 0xEC, 0xCF});
  SetVector(0x60, {0x2000, 0x0000});
  Registers regs;
  pc.Interrupt(0x60, regs);
  EXPECT_EQ(regs.al(), 0x50) << "drive ready, seek complete";
}

TEST_F(GuestCodeTest, ShouldEndACallThatDoesNotComeBackWithAMessage) {
  struct Case {
    const char* what;
    Bytes code;
    const char* message;
  } cases[] = {
      {"jump to itself", {0xEB, 0xFE}, "instruction budget"},
      {"invalid instruction", {0x90, 0x0F, 0xFF}, "invalid instruction at 2000:0001"},
      {"halt", {0xF4}, "halted at 2000:0000"},
  };
  pc.cpu().SetCallBudget(100'000);
  for (const Case& c : cases) {
    Put({0x2000, 0x0000}, c.code);
    SetVector(0x60, {0x2000, 0x0000});
    Registers regs;
    try {
      pc.Interrupt(0x60, regs);
      ADD_FAILURE() << c.what << ": came back";
    } catch (const GuestCodeFault& fault) {
      EXPECT_NE(std::string(fault.what()).find(c.message), std::string::npos) << c.what << ": " << fault.what();
    }
  }
  // The machine goes on working after it.
  Put({0x2000, 0x0000}, {0xB0, 0x42, 0xCF});
  Registers regs;
  pc.Interrupt(0x60, regs);
  EXPECT_EQ(regs.al(), 0x42);
}


// Resident code chains to the handler it found as boot viruses do: PUSHF +
// CALL FAR into the ROM's disk entry, which returns with IRET, or INT to a
// vector that leads there; the program calls it with INT, or traces it with
// PUSHF + CALL FAR and the trap flag set. The sector lands in the program's
// own buffer, which must not be where the call's return frame is.
TEST_F(GuestCodeTest, ShouldComeBackFromTheRomDiskEntryHoweverGuestCodeCallsIt) {
  const FarAddress entry = config.bios.entry;
  const auto low = [](uint16_t word) { return static_cast<uint8_t>(word & 0xFF); };
  const auto high = [](uint16_t word) { return static_cast<uint8_t>(word >> 8); };
  struct Case {
    const char* what;
    Bytes code;
  } cases[] = {
      // PUSHF; CALL FAR entry; IRET
      {"pushf + call far", {0x9C, 0x9A, low(entry.offset), high(entry.offset), low(entry.segment), high(entry.segment), 0xCF}},
      // PUSHF; CALL FAR [CS:0008h]; IRET; NOP; the entry at 2000:0008
      {"pushf + call far through memory",
       {0x9C, 0x2E, 0xFF, 0x1E, 0x08, 0x00, 0xCF, 0x90, low(entry.offset), high(entry.offset), low(entry.segment),
        high(entry.segment)}},
      // JMP FAR entry
      {"jmp far", {0xEA, low(entry.offset), high(entry.offset), low(entry.segment), high(entry.segment)}},
      // INT 13h; IRET
      {"int 13h", {0xCD, 0x13, 0xCF}},
  };
  const FarAddress buffer{pc.ProgramDataSegment(), 0x0000};
  for (const Case& c : cases) {
    for (const bool traced : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (traced ? ", traced" : ""));
      Put({0x2000, 0x0000}, c.code);
      SetVector(0x60, {0x2000, 0x0000});
      pc.WriteBlock(buffer, Bytes(512, 0));
      Registers regs;
      regs.ax = 0x0201;  // read one sector: cylinder 0, sector 2
      regs.cx = 0x0002;
      regs.dx = 0x0080;
      regs.es = buffer.segment;
      regs.bx = buffer.offset;
      if (traced) {
        regs.flags = FlagTrap;
        pc.CallFarWithFlags({0x2000, 0x0000}, regs);
      } else {
        pc.Interrupt(0x60, regs);
      }
      EXPECT_FALSE(regs.Carry());
      EXPECT_EQ(regs.ax, 0x0001);
      EXPECT_EQ(ReadFar(pc, buffer, 512), PatternSector(1));
    }
  }
}

// The ROM is read-only memory: a write there changes nothing and the code
// goes on, as on a PC.
TEST_F(GuestCodeTest, ShouldIgnoreAWriteIntoTheRom) {
  const uint8_t before = pc.ReadByte({0xF000, 0x0000});
  const uint16_t word_before = pc.ReadWord({0xF000, 0x1000});
  // MOV AX,F000h; MOV DS,AX; MOV BYTE [0000],5Ah; MOV WORD [1000],1234h;
  // MOV AL,[0000]; IRET
  Put({0x2000, 0x0000}, {0xB8, 0x00, 0xF0, 0x8E, 0xD8, 0xC6, 0x06, 0x00, 0x00, 0x5A, 0xC7, 0x06, 0x00, 0x10,
                         0x34, 0x12, 0xA0, 0x00, 0x00, 0xCF});
  SetVector(0x60, {0x2000, 0x0000});
  Registers regs;
  pc.Interrupt(0x60, regs);
  EXPECT_EQ(regs.al(), before) << "the code reads back what the ROM holds";
  EXPECT_EQ(pc.ReadByte({0xF000, 0x0000}), before);
  EXPECT_EQ(pc.ReadWord({0xF000, 0x1000}), word_before);
}

// The A20 line is on: FFFF:0010 is the first byte of the high memory area,
// where resident code may live, not the vector table's.
TEST_F(GuestCodeTest, ShouldKeepTheHighMemoryAreaApartFromTheBottomOfMemory) {
  const uint16_t vector_zero = pc.ReadWord({0x0000, 0x0000});
  Put({0xFFFF, 0x0010}, {0xB0, 0x42, 0xCF});  // MOV AL,42h; IRET
  EXPECT_EQ(pc.ReadWord({0x0000, 0x0000}), vector_zero);
  SetVector(0x60, {0xFFFF, 0x0010});
  Registers regs;
  pc.Interrupt(0x60, regs);
  EXPECT_EQ(regs.al(), 0x42);
}

// DOS sees memory as the processor does: a buffer at FFFF:0010 and above is
// the high memory area, for a file written from it and read into it, and
// the bottom of memory is left alone.
TEST_F(GuestCodeTest, ShouldLetDosReadAndWriteTheHighMemoryAreaAsTheProcessorSeesIt) {
  const uint16_t data = pc.ProgramDataSegment();
  const std::string name = "C:\\HIGH.BIN";
  pc.WriteBlock({data, 0}, Bytes(name.begin(), name.end() + 1));
  const Bytes low_before = ReadFar(pc, {0x0000, 0x0000}, 0x40);
  const Bytes pattern = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  Put({0xFFFF, 0x0010}, pattern);
  auto dos = [&](uint16_t ax, uint16_t bx, uint16_t cx, FarAddress at) {
    Registers regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.ds = at.segment;
    regs.dx = at.offset;
    pc.Interrupt(0x21, regs);
    EXPECT_FALSE(regs.Carry()) << std::hex << ax;
    return regs.ax;
  };
  const uint16_t written = dos(0x3C00, 0, 0, {data, 0});
  EXPECT_EQ(dos(0x4000, written, 8, {0xFFFF, 0x0010}), 8);
  dos(0x3E00, written, 0, {});
  EXPECT_EQ(ReadBytes(folder / "c" / "HIGH.BIN"), pattern) << "written from the high memory area";

  const uint16_t read = dos(0x3D00, 0, 0, {data, 0});
  EXPECT_EQ(dos(0x3F00, read, 8, {0xFFFF, 0x0100}), 8);
  dos(0x3E00, read, 0, {});
  EXPECT_EQ(ReadFar(pc, {0xFFFF, 0x0100}, 8), pattern) << "read into the high memory area";
  EXPECT_EQ(ReadFar(pc, {0x0000, 0x0000}, 0x40), low_before) << "the vector table is untouched";
}

}  // namespace
}  // namespace zv::pc
