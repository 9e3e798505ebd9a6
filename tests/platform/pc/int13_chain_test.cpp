// The int 13h chain as a tracer and a stealth virus see it: the trap after
// every instruction of the hooks' code, hooks that hide the rest, and the
// copies of the master boot record that each read path returns.
#include <gtest/gtest.h>

#include <tuple>

#include "pc_test_support.h"

namespace zv::pc {
namespace {

using namespace testing;

constexpr FarAddress RomEntry{0xF000, 0x1234};

machine::Int13Hook Hook(FarAddress at, uint16_t steps, machine::HookTrap trap = machine::HookTrap::Follow) {
  machine::Int13Hook hook;
  hook.address = at;
  hook.steps = steps;
  hook.trap = trap;
  return hook;
}

FarAddress Vector(Platform& pc, uint8_t n) {
  return {pc.ReadWord({0, static_cast<uint16_t>(n * 4 + 2)}), pc.ReadWord({0, static_cast<uint16_t>(n * 4)})};
}

void SetVector(Platform& pc, uint8_t n, FarAddress to) {
  pc.WriteWord({0, static_cast<uint16_t>(n * 4)}, to.offset);
  pc.WriteWord({0, static_cast<uint16_t>(n * 4 + 2)}, to.segment);
}

struct Trace {
  std::vector<FarAddress> traps;
  Registers after;
};

// A far call through vector 13h with TF set, AH=01h DL=00h, while a trap
// handler notes every CS:IP. With `stop_in_rom` it clears TF on the first
// instruction above segment C000h outside the high memory area, as the
// program's tracer does.
Trace TraceVector(VirtualPc& pc, bool stop_in_rom) {
  Trace trace;
  SetVector(pc, 1, pc.InstallProgramHandler([&trace, stop_in_rom](InterruptFrame& frame) {
    trace.traps.push_back({frame.cs, frame.ip});
    const bool high_memory = frame.cs == 0xFFFF && frame.ip >= 0x000F;
    if (stop_in_rom && frame.cs > 0xC000 && !high_memory) frame.flags &= static_cast<uint16_t>(~FlagTrap);
  }));
  Registers regs;
  regs.ax = 0x0100;
  regs.flags = FlagTrap | FlagInterrupt;
  pc.CallFarWithFlags(Vector(pc, 0x13), regs);
  trace.after = regs;
  return trace;
}

std::vector<FarAddress> Steps(FarAddress at, uint16_t count) {
  std::vector<FarAddress> steps;
  for (uint16_t i = 0; i < count; ++i) steps.push_back({at.segment, static_cast<uint16_t>(at.offset + i)});
  return steps;
}

std::vector<FarAddress> Join(std::vector<FarAddress> a, const std::vector<FarAddress>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Int13ChainTest : public VirtualPcTest {
 protected:
  void SetUp() override { config.bios.entry = RomEntry; }
};

// The hooks are real code: a trace sees each hook's own instructions, then
// the ROM's. A hook that only hands on runs `steps` of them, the last its
// jump to the next. The caller gets its trap flag back from the IRET that
// ends the call, as on a PC.
TEST_F(Int13ChainTest, ShouldTraceTheHooksOwnInstructionsOnIntoTheRom) {
  const FarAddress virus{0x9F00, 0x0100};
  const FarAddress high{0xFFFF, 0x0010};
  const FarAddress upper{0xC800, 0x0256};
  const auto rom = Steps(RomEntry, RomEntrySteps);
  struct Case {
    const char* what;
    std::vector<machine::Int13Hook> hooks;
    std::vector<FarAddress> traps;
  } cases[] = {
      {"vector straight into the ROM", {}, rom},
      {"a hook at 9F00h", {Hook(virus, 3)}, Join(Steps(virus, 3), rom)},
      {"a hook in the high memory area behind one in low memory", {Hook(virus, 2), Hook(high, 2)},
       Join(Join(Steps(virus, 2), Steps(high, 2)), rom)},
      {"a hook in upper memory of one step", {Hook(upper, 1)}, Join(Steps(upper, 1), rom)},
  };
  for (const Case& c : cases) {
    config.int13_hooks = c.hooks;
    pc.reset();
    const Trace trace = TraceVector(Pc(), false);
    EXPECT_EQ(trace.traps, c.traps) << c.what;
    EXPECT_TRUE(trace.after.flags & FlagTrap) << c.what;
    EXPECT_FALSE(trace.after.Carry()) << c.what;
  }
}

// Clearing the trap flag, or calling on with INT (which clears it in the
// next handler), loses the tracer in the hook's own segment.
TEST_F(Int13ChainTest, ShouldLoseTheTracerInAHookThatClearsTheTrapFlagOrCallsOnWithInt) {
  const FarAddress virus{0x9F00, 0x0100};
  for (const machine::HookTrap trap : {machine::HookTrap::Clear, machine::HookTrap::Int}) {
    config.int13_hooks = {Hook(virus, 3, trap)};
    pc.reset();
    const Trace trace = TraceVector(Pc(), false);
    ASSERT_FALSE(trace.traps.empty());
    EXPECT_EQ(trace.traps.front(), virus);
    for (const FarAddress at : trace.traps) EXPECT_NE(at.segment, RomEntry.segment) << AddressText(at);
    EXPECT_FALSE(trace.after.Carry());
  }
}

TEST_F(Int13ChainTest, ShouldLetTheTracerStopAtTheFirstRomInstruction) {
  config.int13_hooks = {Hook({0x9F00, 0x0100}, 3), Hook({0xFFFF, 0x0010}, 2)};
  const Trace trace = TraceVector(Pc(), true);
  ASSERT_FALSE(trace.traps.empty());
  EXPECT_EQ(trace.traps.back(), RomEntry);
  EXPECT_EQ(trace.traps.size(), 6u);
}

// Code cannot share its bytes with other code, run past its segment or
// run in the adapter's window: machine.toml is refused, naming the hook.
TEST_F(Int13ChainTest, ShouldRefuseAHookWhoseCodeCannotBePlaced) {
  const FarAddress virus{0x9F00, 0x0100};
  struct Case {
    const char* what;
    std::vector<machine::Int13Hook> hooks;
    const char* message;
  } cases[] = {
      {"two hooks at one address", {Hook(virus, 1), Hook(virus, 2)}, "[[int13-hook]] #1 address"},
      {"a hook on the ROM entry", {Hook(virus, 2), Hook(RomEntry, 1)}, "[[int13-hook]] #2 address"},
      {"past the end of its segment", {Hook({0x9F00, 0xFFF0}, 20)}, "run past the end of the segment"},
      {"in the adapter's window", {Hook({0xA000, 0x0000}, 3)}, "adapter's window"},
  };
  for (const Case& c : cases) {
    config.int13_hooks = c.hooks;
    pc.reset();
    try {
      Pc();
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
    }
  }
}

TEST_F(Int13ChainTest, ShouldNotTraceInsideAnOrdinaryInterrupt) {
  config.int13_hooks = {Hook({0x9F00, 0x0100}, 3)};
  std::vector<FarAddress> traps;
  SetVector(Pc(), 1, Pc().InstallProgramHandler([&](InterruptFrame& f) { traps.push_back({f.cs, f.ip}); }));
  Registers regs;
  regs.flags = FlagTrap | FlagInterrupt;
  Pc().Interrupt(0x13, regs);
  EXPECT_TRUE(traps.empty());
  EXPECT_EQ(regs.flags & (FlagTrap | FlagInterrupt), FlagTrap | FlagInterrupt);
}

class StealthTest : public Int13ChainTest {
 protected:
  void SetUp() override {
    Int13ChainTest::SetUp();
    WriteBytes(folder / "clean-mbr.sec", std::vector<uint8_t>(512, 0xAA));
    WriteBytes(folder / "clean-boot.sec", std::vector<uint8_t>(512, 0xBB));
  }

  std::vector<uint8_t> ReadInt13(uint16_t cx, uint16_t dx) {
    Registers regs = DiskCall(Pc(), 0x02, 1, cx, dx);
    Pc().Interrupt(0x13, regs);
    EXPECT_FALSE(regs.Carry());
    return ReadFar(Pc(), {Pc().ProgramDataSegment(), 0}, 512);
  }

  std::vector<uint8_t> ReadEntry(uint16_t cx, uint16_t dx) {
    Registers regs = DiskCall(Pc(), 0x02, 1, cx, dx);
    Pc().CallFarWithFlags(config.bios.entry, regs);
    EXPECT_FALSE(regs.Carry());
    return ReadFar(Pc(), {Pc().ProgramDataSegment(), 0}, 512);
  }

  // The IDE path's READ SECTORS of the primary master's first sector.
  std::vector<uint8_t> ReadIde() {
    for (auto [port, value] : {std::pair<uint16_t, uint8_t>{0x1F6, 0xA0}, {0x1F2, 1}, {0x1F3, 1}, {0x1F4, 0},
                               {0x1F5, 0}, {0x1F7, 0x20}}) {
      Pc().OutByte(port, value);
    }
    for (int i = 0; i < 1000 && !(Pc().InByte(0x1F7) & 0x08); ++i) {
    }
    std::vector<uint8_t> sector;
    for (int i = 0; i < 256; ++i) {
      const uint16_t word = Pc().InWord(0x1F0);
      sector.push_back(static_cast<uint8_t>(word & 0xFF));
      sector.push_back(static_cast<uint8_t>(word >> 8));
    }
    return sector;
  }
};

TEST_F(StealthTest, ShouldHideTheBootSectorsFromInt13OnlyWhenAHookDoesIt) {
  auto hook = Hook({0x9F00, 0x0100}, 3);
  hook.stealth_mbr = folder / "clean-mbr.sec";
  hook.stealth_boot = folder / "clean-boot.sec";
  config.int13_hooks = {hook};

  EXPECT_EQ(ReadInt13(0x0001, 0x0080), std::vector<uint8_t>(512, 0xAA));
  EXPECT_EQ(ReadInt13(0x0001, 0x0180), std::vector<uint8_t>(512, 0xBB));
  EXPECT_EQ(ReadInt13(0x0002, 0x0080), PatternSector(1)) << "other sectors pass";
  EXPECT_EQ(ReadEntry(0x0001, 0x0080), PatternSector(0)) << "the direct entry bypasses the hook";
  EXPECT_EQ(ReadEntry(0x0001, 0x0180), PatternSector(8));
  EXPECT_EQ(ReadIde(), PatternSector(0));

  // Writes go through to the disk; reads keep showing the disguise.
  std::vector<uint8_t> written(512, 0x11);
  Pc().WriteBlock({Pc().ProgramDataSegment(), 0}, written);
  Registers write = DiskCall(Pc(), 0x03, 1, 0x0001, 0x0080);
  Pc().Interrupt(0x13, write);
  ASSERT_FALSE(write.Carry());
  const auto image = ReadBytes(folder / "hdd.img");
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 512), written);
  EXPECT_EQ(ReadInt13(0x0001, 0x0080), std::vector<uint8_t>(512, 0xAA));
}

// However the hook hands on, and whichever sectors it carries, a disguised
// read comes back as the disk's would: registers as asked, no carry, and
// the caller's interrupt flag.
TEST_F(StealthTest, ShouldDisguiseOnlyItsOwnSectorsWhateverWayItHandsOn) {
  const std::vector<uint8_t> mbr(512, 0xAA), boot(512, 0xBB);
  struct Carried {
    bool mbr, boot;
  };
  for (const machine::HookTrap trap : {machine::HookTrap::Follow, machine::HookTrap::Clear, machine::HookTrap::Int}) {
    for (const Carried carried : {Carried{true, false}, Carried{false, true}, Carried{true, true}}) {
      SCOPED_TRACE(::testing::Message() << "trap " << static_cast<int>(trap) << ", mbr " << carried.mbr << ", boot "
                                        << carried.boot);
      auto hook = Hook({0xC800, 0x0000}, 3, trap);
      if (carried.mbr) hook.stealth_mbr = folder / "clean-mbr.sec";
      if (carried.boot) hook.stealth_boot = folder / "clean-boot.sec";
      config.int13_hooks = {hook};
      pc.reset();
      struct Read {
        uint16_t cx, dx;
        std::vector<uint8_t> expected;
      } reads[] = {
          {0x0001, 0x0080, carried.mbr ? mbr : PatternSector(0)},
          {0x0001, 0x0180, carried.boot ? boot : PatternSector(8)},
          {0x0001, 0x0280, PatternSector(16)},
          {0x0002, 0x0080, PatternSector(1)},
      };
      for (const Read& read : reads) {
        Registers regs = DiskCall(Pc(), 0x02, 1, read.cx, read.dx);
        regs.si = 0x1234;
        regs.di = 0x5678;
        regs.ds = 0x2345;
        regs.flags = FlagInterrupt;
        const Registers asked = regs;
        Pc().Interrupt(0x13, regs);
        EXPECT_FALSE(regs.Carry());
        EXPECT_EQ(regs.ax, 0x0001);
        EXPECT_EQ(regs.flags & (FlagTrap | FlagInterrupt), FlagInterrupt);
        for (const auto& [name, now, before] : {std::tuple{"bx", regs.bx, asked.bx}, {"cx", regs.cx, asked.cx},
                                                {"dx", regs.dx, asked.dx}, {"si", regs.si, asked.si},
                                                {"di", regs.di, asked.di}, {"ds", regs.ds, asked.ds},
                                                {"es", regs.es, asked.es}}) {
          EXPECT_EQ(now, before) << name;
        }
        EXPECT_EQ(ReadFar(Pc(), {Pc().ProgramDataSegment(), 0}, 512), read.expected) << read.cx << " " << read.dx;
      }
    }
  }
}

// A stealth hook's `steps` are the instructions a tracer sees in it before
// it hands on a request that is no read, its looks at the request
// included; fewer than those looks take is as many as they take.
TEST_F(StealthTest, ShouldRunItsStepsBeforeHandingOnWhateverItCarries) {
  const FarAddress at{0xC800, 0x0000};
  struct Carried {
    bool mbr, boot;
  };
  for (const Carried carried : {Carried{false, false}, Carried{true, false}, Carried{false, true}, Carried{true, true}}) {
    for (const uint16_t steps : {1, 3, 7}) {
      SCOPED_TRACE(::testing::Message() << "mbr " << carried.mbr << ", boot " << carried.boot << ", steps " << steps);
      auto hook = Hook(at, steps);
      if (carried.mbr) hook.stealth_mbr = folder / "clean-mbr.sec";
      if (carried.boot) hook.stealth_boot = folder / "clean-boot.sec";
      config.int13_hooks = {hook};
      pc.reset();
      const Trace trace = TraceVector(Pc(), false);
      const auto in = [&](uint16_t segment) {
        return std::count_if(trace.traps.begin(), trace.traps.end(), [&](FarAddress a) { return a.segment == segment; });
      };
      const int looks = carried.mbr || carried.boot ? 2 : 0;  // CMP AH,02h; JNE
      EXPECT_EQ(in(at.segment), std::max<int>(steps, looks + 1));
      EXPECT_EQ(in(RomEntry.segment), RomEntrySteps) << "then on into the ROM";
    }
  }
}

TEST_F(StealthTest, ShouldHideTheMbrEvenFromTheRomWhenTheBiosItselfIsStealthy) {
  config.bios.stealth_mbr = folder / "clean-mbr.sec";
  EXPECT_EQ(ReadEntry(0x0001, 0x0080), std::vector<uint8_t>(512, 0xAA));
  EXPECT_EQ(ReadInt13(0x0001, 0x0080), std::vector<uint8_t>(512, 0xAA));
  EXPECT_EQ(ReadEntry(0x0001, 0x0180), PatternSector(8)) << "only the MBR is disguised";
  EXPECT_EQ(ReadIde(), PatternSector(0)) << "the IDE ports see the disk";
}

TEST_F(Int13ChainTest, ShouldRefuseAStealthSectorFileThatCannotBeRead) {
  auto hook = Hook({0x9F00, 0x0100}, 3);
  hook.stealth_mbr = folder / "missing.sec";
  config.int13_hooks = {hook};
  EXPECT_THROW(Pc(), std::runtime_error);
}

}  // namespace
}  // namespace zv::pc
