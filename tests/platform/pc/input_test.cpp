// The program waiting for keys and clicks: one picture per wait, the end of
// a key script, scripted waits on the virtual clock, and a terminal that
// never lets the machine spin.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "pc_test_support.h"

namespace zv::pc {
namespace {

using namespace testing;

constexpr uint16_t Enter = 0x1C0D;
constexpr uint16_t Esc = 0x011B;

// The program's two ways into the machine.
struct MachineCall {
  const char* what;
  std::function<void(VirtualPc&)> call;
};
const MachineCall InterruptCall{"an interrupt call", [](VirtualPc& pc) { Registers r; pc.Interrupt(0x12, r); }};
const MachineCall FarCall{"a far call", [](VirtualPc& pc) { Registers r; pc.CallFarWithFlags({0xF000, 0xF841}, r); }};

// A cleanup that calls the machine (a file's close) as it goes.
struct CallsOnItsWayOut {
  VirtualPc& pc;
  ~CallsOnItsWayOut() {
    Registers r;
    pc.Interrupt(0x12, r);
  }
};

class InputTest : public VirtualPcTest {
 protected:
  uint16_t ReadKey() {
    Registers regs;
    regs.ax = 0x0000;
    Pc().Interrupt(0x16, regs);
    return regs.ax;
  }
  std::optional<uint16_t> PollKey() {
    Registers regs;
    regs.ax = 0x0100;
    Pc().Interrupt(0x16, regs);
    if (regs.flags & FlagZero) return std::nullopt;
    return regs.ax;
  }
  void Delay(uint32_t us) {
    Registers regs;
    regs.ax = 0x8600;
    regs.cx = static_cast<uint16_t>(us >> 16);
    regs.dx = static_cast<uint16_t>(us & 0xFFFF);
    Pc().Interrupt(0x15, regs);
  }
  void Idle() {
    Registers regs;
    regs.ax = 0x1680;
    Pc().Interrupt(0x2F, regs);
    EXPECT_EQ(regs.al(), 0x00);
  }
  Registers Mouse(uint16_t function) {
    Registers regs;
    regs.ax = function;
    Pc().Interrupt(0x33, regs);
    return regs;
  }
  // What a toolkit's key loop does: poll the keyboard and the mouse, give
  // the time slice away while neither has anything.
  uint16_t ReadKeyIdling() {
    for (;;) {
      if (auto key = PollKey()) return ReadKey();
      Idle();
    }
  }
  void Print(const char* text) {
    Registers home;
    home.ax = 0x0200;
    Pc().Interrupt(0x10, home);
    for (const char* c = text; *c; ++c) {
      Registers regs;
      regs.ax = static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(*c));
      Pc().Interrupt(0x10, regs);
    }
  }
};

TEST_F(InputTest, ShouldShowTheScreenOncePerWaitAndHaltWhenTheScriptIsUsedUp) {
  console.script = {Key(Enter), Key(Esc)};
  Print("MENU");
  EXPECT_EQ(ReadKeyIdling(), Enter);
  Print("DIALOG");
  EXPECT_EQ(ReadKey(), Esc);
  Print("RESULT");
  try {
    ReadKeyIdling();
    FAIL() << "the script is used up";
  } catch (const MachineHalt& halt) {
    EXPECT_EQ(halt.reason(), MachineHalt::Reason::InputExhausted);
  }
  EXPECT_EQ(console.blocking_rows, (std::vector<std::string>{"MENU", "DIALOG", "RESULT"}));
  EXPECT_EQ(Pc().clock().ElapsedMs(), 0u) << "headless waits take no virtual time";
}

// The scripted user presses reset at the wait after the key before it was
// taken; the program then waiting is gone, and the one the machine starts
// again gets the rest of the script, its first wait with a picture of its
// own.
TEST_F(InputTest, ShouldResetAtTheNextWaitAndGoOnWithTheScriptAfterIt) {
  console.script = {Key(Enter), ResetButton(), Key(Esc)};
  Print("MENU");
  EXPECT_EQ(ReadKeyIdling(), Enter);
  Print("RESTART");
  EXPECT_FALSE(PollKey()) << "the reset waits for the program to wait, as a key does";
  Registers memory_size;
  EXPECT_NO_THROW(Pc().Interrupt(0x12, memory_size)) << "a call into the machine is no wait";
  EXPECT_THROW(ReadKeyIdling(), MachineReset);
  Pc().Reset();
  Print("AGAIN");
  EXPECT_EQ(ReadKeyIdling(), Esc);
  EXPECT_EQ(console.blocking_rows, (std::vector<std::string>{"MENU", "RESTART", "AGAIN"}));
}

// At a terminal the button acts at the program's next look, and what was
// typed before it is lost with the memory it went to.
TEST_F(InputTest, ShouldResetAtATerminalAtOnceAndLoseTheKeysTypedBefore) {
  console.interactive = true;
  console.script = {Key(Enter), ResetButton()};
  EXPECT_THROW(PollKey(), MachineReset);
  Pc().Reset();
  EXPECT_FALSE(PollKey());
}

// A program at work may not look at the keyboard for minutes: the button
// acts at its next call into the machine, as an interrupt does, and a
// cleanup that calls the machine while the reset unwinds is let be.
TEST_F(InputTest, ShouldResetATerminalAtTheProgramsNextCallIntoTheMachine) {
  console.interactive = true;
  for (const MachineCall& c : {InterruptCall, FarCall}) {
    pc.reset();
    console.script = {Key(Enter), ResetButton()};
    EXPECT_NO_THROW(Pc().InByte(0x1F7)) << "a port read is not where the program could end";
    EXPECT_THROW(
        {
          CallsOnItsWayOut cleanup{Pc()};
          c.call(Pc());
        },
        MachineReset)
        << c.what;
    EXPECT_THROW(c.call(Pc()), MachineReset) << c.what << ": a press swallowed by a cleanup is not lost";
    Pc().Reset();
    EXPECT_NO_THROW(c.call(Pc())) << c.what;
    EXPECT_FALSE(PollKey()) << c.what << ": the key typed before it is lost";
  }
}

// The console is looked at once the clock has moved on since the last
// look, not at every call: a press made after a look, behind keys typed
// ahead or not, still acts at the first call after that.
TEST_F(InputTest, ShouldResetATerminalAtTheFirstCallOnceTheClockMovedOn) {
  const struct {
    const char* what;
    std::deque<InputEvent> typed;
  } cases[] = {{"nothing typed before", {}}, {"a key typed ahead", {Key(Enter)}}};
  for (const auto& c : cases) {
    pc.reset();
    console.interactive = true;
    console.script = c.typed;
    EXPECT_NO_THROW(InterruptCall.call(Pc())) << c.what;
    console.script = {ResetButton()};
    Pc().clock().Advance(1000);
    EXPECT_THROW(FarCall.call(Pc()), MachineReset) << c.what;
    Pc().Reset();
    EXPECT_FALSE(PollKey()) << c.what << ": what was typed before is lost";
  }
}

// The scripted user presses reset a while after a key; a program that
// idles twice without looking at the keyboard meanwhile must still be reset.
TEST_F(InputTest, ShouldResetAProgramThatIdlesWithoutLookingAfterATimedReset) {
  console.script = {Key(Esc), Wait(100), ResetButton()};
  EXPECT_EQ(ReadKeyIdling(), Esc);
  Delay(200'000);
  EXPECT_THROW(
      {
        Idle();
        Idle();
      },
      MachineReset);
}

TEST_F(InputTest, ShouldNotHandScriptedKeysToPollsBeforeTheProgramWaits) {
  console.script = {Key(Enter)};
  EXPECT_FALSE(PollKey()) << "a program at work does not see the next key";
  Idle();
  EXPECT_EQ(PollKey(), Enter);
  EXPECT_EQ(ReadKey(), Enter);
}

TEST_F(InputTest, ShouldHandATypedAheadKeyToPollsOnceASecondOfDelaysHasPassed) {
  // A scrolling list that stops on a key never waits; without this the
  // scripted key would never reach it and the run would spin for ever.
  console.script = {Key(Enter)};
  for (int i = 0; i < 9; ++i) {
    ASSERT_FALSE(PollKey()) << i;
    Delay(100'000);
  }
  Delay(100'000);
  EXPECT_EQ(PollKey(), Enter);
  EXPECT_EQ(console.Count(ShowReason::Blocking), 0u);
}

TEST_F(InputTest, ShouldEndARunThatPollsBetweenDelaysOnceTheScriptIsUsedUp) {
  // The scrolling credits stop only on a key and never wait; with the
  // script used up they would scroll for ever.
  console.script = {Key(Enter)};
  EXPECT_EQ(ReadKey(), Enter);
  try {
    for (int step = 0; step < 100'000; ++step) {
      ASSERT_FALSE(PollKey()) << step;
      Delay(700'000);
    }
    FAIL() << "the run goes on polling";
  } catch (const MachineHalt& halt) {
    EXPECT_EQ(halt.reason(), MachineHalt::Reason::InputExhausted);
  }
  EXPECT_GE(Pc().clock().ElapsedMs(), 60'000u) << "a minute polled away, not less";
  EXPECT_LE(Pc().clock().ElapsedMs(), 61'000u);
}

TEST_F(InputTest, ShouldLetWorkThatPollsWithoutDelaysGoOnAfterTheScript) {
  // A check of files looks at the keyboard between files: it waits for
  // nothing, and a used-up script must not stop it however often it looks.
  for (int file = 0; file < 10'000; ++file) ASSERT_FALSE(PollKey()) << file;
  Delay(2'000'000);
  for (int file = 0; file < 10'000; ++file) ASSERT_FALSE(PollKey()) << file;
}

TEST_F(InputTest, ShouldDeliverAKeyAfterAScriptedWaitOnTheVirtualClock) {
  console.script = {Wait(5000), Key(Esc)};
  Delay(200'000);
  EXPECT_FALSE(PollKey()) << "not due yet";
  EXPECT_EQ(ReadKey(), Esc);
  EXPECT_EQ(Pc().clock().ElapsedMs(), 5000u);

  // A working program's polls see the key once its delays have reached it.
  console.script = {Wait(1000), Key(Enter)};
  console.shows.clear();
  pc.reset();
  for (int i = 0; i < 9; ++i) {
    ASSERT_FALSE(PollKey()) << i;
    Delay(100'000);
  }
  EXPECT_FALSE(PollKey());
  Delay(100'000);
  EXPECT_EQ(PollKey(), Enter);
  EXPECT_EQ(console.Count(ShowReason::Blocking), 0u);
}

TEST_F(InputTest, ShouldReportAClickAsPressedOnceThenReleased) {
  console.script = {Click(11, 4), Click(80, 25, 2)};
  EXPECT_EQ(Mouse(0x0000).ax, 0xFFFF);
  Idle();
  Registers press = Mouse(0x0003);
  EXPECT_EQ(press.bx, 1);
  EXPECT_EQ(press.cx, 80);  // (11 - 1) * 8
  EXPECT_EQ(press.dx, 24);  // (4 - 1) * 8
  Registers release = Mouse(0x0003);
  EXPECT_EQ(release.bx, 0);
  EXPECT_EQ(release.cx, 80);
  Idle();
  Registers right = Mouse(0x0003);
  EXPECT_EQ(right.bx, 2);
  EXPECT_EQ(right.cx, 79 * 8);
  EXPECT_EQ(right.dx, 24 * 8);
  EXPECT_EQ(Mouse(0x0003).bx, 0);
}

TEST_F(InputTest, ShouldPassOverAClickThatTheProgramDoesNotWatch) {
  console.script = {Click(5, 5), Key(Enter)};
  EXPECT_EQ(ReadKeyIdling(), Enter);
  EXPECT_EQ(Mouse(0x0003).bx, 0) << "the click was lost, as on a real PC";
}

TEST_F(InputTest, ShouldHandBothClicksOfADoubleClickToAProgramThatPollsTheMouse) {
  console.script = {Click(5, 5), Click(5, 5)};
  int presses = 0;
  bool was_down = false;
  // A pointer loop as the toolkit runs it: give the slice away, then look.
  // Bounded so that a fault shows as a failure, not a hung test.
  for (int round = 0; round < 50 && presses < 2; ++round) {
    Idle();
    const bool down = (Mouse(0x0003).bx & 1) != 0;
    if (down && !was_down) ++presses;
    was_down = down;
  }
  EXPECT_EQ(presses, 2);
  EXPECT_THROW(
      {
        for (int round = 0; round < 50; ++round) {
          Idle();
          Mouse(0x0003);
        }
      },
      MachineHalt);
}

TEST_F(InputTest, ShouldEndAKeyWaitThatAClickNobodyWatchesFollows) {
  console.script = {Key(Enter), Click(5, 5)};
  EXPECT_EQ(ReadKeyIdling(), Enter);
  EXPECT_THROW(
      {
        for (int round = 0; round < 50; ++round) {
          Idle();
          PollKey();
        }
      },
      MachineHalt)
      << "the unwatched click must not keep the run alive";
}

TEST_F(InputTest, ShouldHaltOnceTheUserInterrupts) {
  config.disks[0].ide_busy = true;
  const MachineCall polling{"polling a busy drive", [](VirtualPc& pc) { pc.InByte(0x1F7); }};
  for (const MachineCall& c : {InterruptCall, FarCall, polling}) {
    pc.reset();
    console.interrupt = false;
    c.call(Pc());  // nothing happens before the user interrupts
    console.interrupt = true;
    try {
      c.call(Pc());
      ADD_FAILURE() << c.what << " went on";
    } catch (const MachineHalt& halt) {
      EXPECT_EQ(halt.reason(), MachineHalt::Reason::Interrupted) << c.what;
    }
  }
}

TEST_F(InputTest, ShouldLetACleanupCallTheMachineWhileAnInterruptUnwinds) {
  console.interrupt = true;
  EXPECT_THROW(
      {
        CallsOnItsWayOut cleanup{Pc()};
        Registers r;
        Pc().Interrupt(0x12, r);
      },
      MachineHalt);
}

// A cleanup that puts the user's things back goes through whatever the
// user pressed: the press acts at the first call after it, and is not lost.
TEST_F(InputTest, ShouldLetACleanupScopeCallTheMachineAndActOnThePressAfterIt) {
  const struct {
    const char* what;
    std::function<void(FakeConsole&)> press;
    std::function<void()> expect_thrown;
  } cases[] = {
      {"an interrupt", [](FakeConsole& c) { c.interrupt = true; },
       [this] { EXPECT_THROW(InterruptCall.call(Pc()), MachineHalt); }},
      {"the reset button at a terminal",
       [](FakeConsole& c) {
         c.interactive = true;
         c.script = {ResetButton()};
       },
       [this] { EXPECT_THROW(InterruptCall.call(Pc()), MachineReset); }},
  };
  for (const auto& c : cases) {
    pc.reset();
    console.interrupt = false;
    console.interactive = false;
    console.script.clear();
    c.press(console);
    {
      const CleanupScope outer(Pc());
      {
        const CleanupScope inner(Pc());
        EXPECT_NO_THROW(InterruptCall.call(Pc())) << c.what;
      }
      EXPECT_NO_THROW(FarCall.call(Pc())) << c.what << ": still inside the outer scope";
    }
    c.expect_thrown();
    c.expect_thrown();
  }
}

TEST_F(InputTest, ShouldCutALongTerminalDelayShortWhenTheUserInterrupts) {
  console.interactive = true;
  console.interrupt_after_sleeps = 2;
  EXPECT_THROW(Delay(10'000'000), MachineHalt);
  EXPECT_EQ(console.slept_ms, 60u) << "two slices of 30 ms, not ten seconds";
}

TEST_F(InputTest, ShouldGiveATerminalsKeysAtOnceAndWaitWithoutSpinning) {
  console.interactive = true;
  console.script = {Key(Enter)};
  EXPECT_EQ(PollKey(), Enter) << "typed ahead";
  EXPECT_EQ(ReadKey(), Enter);
  console.input_blocks.clear();
  for (int i = 0; i < 5; ++i) Idle();
  // Calls into the machine also look without waiting, for the reset
  // button; each wait gives the terminal a moment.
  EXPECT_EQ(std::count_if(console.input_blocks.begin(), console.input_blocks.end(), [](int ms) { return ms > 0; }), 5);
}

}  // namespace
}  // namespace zv::pc
