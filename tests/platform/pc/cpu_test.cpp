// Entering code by address: what a handler of the program sees of the
// flags, and what an address with nothing behind it answers.
#include <gtest/gtest.h>

#include "pc_test_support.h"

namespace zv::pc {
namespace {

using namespace testing;

class CpuTest : public ::testing::Test {
 protected:
  TempFolder folder;
  machine::MachineConfig config = SmallMachine(folder);
  FakeConsole console;
  VirtualPc pc{config, console, ""};
};

TEST_F(CpuTest, ShouldClearTrapAndInterruptInsideAnIntAndRestoreThemAfter) {
  uint16_t inside = 0, pushed = 0;
  const FarAddress handler = pc.InstallProgramHandler([&](InterruptFrame& frame) {
    inside = frame.regs.flags;
    pushed = frame.flags;
    frame.regs.ax = 0x1234;
  });
  pc.WriteWord({0, 0x60 * 4}, handler.offset);
  pc.WriteWord({0, 0x60 * 4 + 2}, handler.segment);
  Registers regs;
  regs.flags = FlagTrap | FlagInterrupt | FlagCarry;
  pc.Interrupt(0x60, regs);
  EXPECT_EQ(inside & (FlagTrap | FlagInterrupt), 0);
  EXPECT_EQ(pushed, FlagTrap | FlagInterrupt | FlagCarry);
  EXPECT_EQ(regs.flags, FlagTrap | FlagInterrupt | FlagCarry) << "IRET restores the pushed flags";
  EXPECT_EQ(regs.ax, 0x1234);
}

TEST_F(CpuTest, ShouldKeepTheTrapFlagInForceThroughAFarCall) {
  uint16_t inside = 0;
  const FarAddress handler = pc.InstallProgramHandler([&](InterruptFrame& frame) { inside = frame.regs.flags; });
  Registers regs;
  regs.flags = FlagTrap | FlagInterrupt;
  pc.CallFarWithFlags(handler, regs);
  EXPECT_EQ(inside, FlagTrap | FlagInterrupt);
}

TEST_F(CpuTest, ShouldGiveEveryProgramHandlerItsOwnAddress) {
  int called = 0;
  const FarAddress first = pc.InstallProgramHandler([&](InterruptFrame&) { called = 1; });
  const FarAddress second = pc.InstallProgramHandler([&](InterruptFrame&) { called = 2; });
  EXPECT_NE(first, second);
  Registers regs;
  pc.CallFarWithFlags(first, regs);
  EXPECT_EQ(called, 1);
  pc.CallFarWithFlags(second, regs);
  EXPECT_EQ(called, 2);
}

TEST_F(CpuTest, ShouldAnswerAnAddressWithNothingBehindItWithCarryAndFunctionUnsupported) {
  Registers regs;
  regs.ax = 0x0201;
  pc.CallFarWithFlags({0x1234, 0x5678}, regs);
  EXPECT_TRUE(regs.Carry());
  EXPECT_EQ(regs.ah(), 0x01);
  // The high memory area is not folded onto low memory: FFFF:0010 is not
  // 0000:0000, whatever the bytes there say.
  regs = {};
  pc.CallFarWithFlags({0xFFFF, 0x0010}, regs);
  EXPECT_TRUE(regs.Carry());
}

TEST_F(CpuTest, ShouldPointEveryVectorAtSomethingThatAnswers) {
  for (int vector = 0; vector < 256; ++vector) {
    const FarAddress at{pc.ReadWord({0, static_cast<uint16_t>(vector * 4 + 2)}),
                        pc.ReadWord({0, static_cast<uint16_t>(vector * 4)})};
    EXPECT_TRUE(pc.cpu().IsPlaced(at)) << "vector " << std::hex << vector;
  }
}

}  // namespace
}  // namespace zv::pc
