// Entering code by address: what a handler of the program sees of the
// flags, and what a ROM address with nothing behind it answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST_F(CpuTest, ShouldAnswerARomAddressWithNothingBehindItWithCarryAndFunctionUnsupported) {
  // From the program and from guest code alike: a far call into F000:1234
  // and an INT 60h of guest code whose vector points there.
  const std::vector<uint8_t> code = {0xCD, 0x60, 0xCA, 0x02, 0x00};  // INT 60h; RETF 2
  pc.WriteBlock({0x2000, 0}, code);
  pc.WriteWord({0, 0x60 * 4}, 0x1234);
  pc.WriteWord({0, 0x60 * 4 + 2}, 0xF000);
  for (FarAddress target : {FarAddress{0xF000, 0x1234}, FarAddress{0x2000, 0}}) {
    Registers regs;
    regs.ax = 0x0201;
    pc.CallFarWithFlags(target, regs);
    EXPECT_TRUE(regs.Carry()) << std::hex << target.segment;
    EXPECT_EQ(regs.ah(), 0x01) << std::hex << target.segment;
  }
}

TEST_F(CpuTest, ShouldPointEveryVectorAtSomethingThatAnswers) {
  for (int vector = 0; vector < 256; ++vector) {
    const FarAddress at{pc.ReadWord({0, static_cast<uint16_t>(vector * 4 + 2)}),
                        pc.ReadWord({0, static_cast<uint16_t>(vector * 4)})};
    EXPECT_TRUE(pc.cpu().IsPlaced(at)) << "vector " << std::hex << vector;
  }
}

// Services are found again at every call without a look-up of their own:
// what is placed later at an address must be what the next call reaches,
// also when the service there places it while it runs.
TEST_F(CpuTest, ShouldReachWhatWasPlacedLastAtAnAddressEvenWhenItReplacesItselfWhileRunning) {
  constexpr FarAddress At{0xF000, 0x2000};
  std::vector<std::string> ran;
  pc.cpu().Place(At, 1, [&](Registers&) { ran.push_back("first"); });
  pc.cpu().SetVector(0x60, At);
  Registers regs;
  pc.Interrupt(0x60, regs);
  pc.cpu().Place(At, 1, [&, name = std::string("second")](Registers&) {
    pc.cpu().Place(At, 1, [&ran](Registers&) { ran.push_back("third"); });
    // Its own capture, still there after the replacement.
    ran.push_back(name);
  });
  pc.Interrupt(0x60, regs);
  pc.Interrupt(0x60, regs);
  pc.CallFarWithFlags(At, regs);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third", "third"}));
}

// DOS, called at nearly every step, is reached without a look-up while its
// vector leads to it; whatever holds the vector or DOS's address instead
// must see every call all the same.
TEST_F(CpuTest, ShouldTakeEveryDosCallToWhatHoldsItsVectorNow) {
  const FarAddress dos = pc.cpu().Vector(0x21);
  auto version = [&](uint16_t flags) {
    Registers regs;
    regs.ax = 0x3000;
    regs.flags = flags;
    pc.Interrupt(0x21, regs);
    return regs;
  };
  const Registers straight = version(FlagTrap | FlagInterrupt);
  EXPECT_NE(straight.al(), 0) << "DOS tells its version";
  EXPECT_EQ(straight.flags & (FlagTrap | FlagInterrupt), FlagTrap | FlagInterrupt) << "the caller's TF and IF back";

  // Guest code before DOS: INC WORD [CS:0100h]; JMP FAR to DOS.
  const std::vector<uint8_t> hook = {0x2E, 0xFF, 0x06, 0x00, 0x01, 0xEA,
                                     static_cast<uint8_t>(dos.offset), static_cast<uint8_t>(dos.offset >> 8),
                                     static_cast<uint8_t>(dos.segment), static_cast<uint8_t>(dos.segment >> 8)};
  pc.WriteBlock({0x2000, 0}, hook);
  pc.cpu().SetVector(0x21, {0x2000, 0});
  for (int call = 0; call < 3; ++call) EXPECT_EQ(version(0).al(), straight.al());
  EXPECT_EQ(pc.ReadWord({0x2000, 0x0100}), 3) << "the hook saw every call";

  int handled = 0;
  pc.cpu().SetVector(0x21, pc.InstallProgramHandler([&](InterruptFrame&) { ++handled; }));
  version(0);
  version(0);
  EXPECT_EQ(handled, 2);

  pc.cpu().SetVector(0x21, dos);
  EXPECT_EQ(version(0).al(), straight.al()) << "DOS again once the vector leads there";
  pc.cpu().Place(dos, 1, [](Registers& regs) { regs.ax = 0xBEEF; });
  EXPECT_EQ(version(0).ax, 0xBEEF) << "what replaced DOS's code";
}

}  // namespace
}  // namespace zv::pc
