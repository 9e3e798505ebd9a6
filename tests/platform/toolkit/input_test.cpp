/*
 * Checks how the toolkit waits for keys and mouse events, using the fake PC's script. A scripted
 * key or click arrives only during an idle call, one for each call, while a key typed ahead is
 * there from the start. The idle counter thus shows exactly when a wait gave up its time slice.
 * Mouse tests call Initialize first, and its result tells whether a mouse was found.
 */
#include <gtest/gtest.h>

#include "fake_pc.h"
#include "platform/toolkit/toolkit.h"

namespace zv::toolkit {
namespace {

using testing::FakePc;

class InputTest : public ::testing::Test {
 protected:
  FakePc pc;
  Toolkit tk{pc};
};

TEST_F(InputTest, ReadKeyReleasesTheTimeSliceBeforeItsFirstLook) {
  // A key typed ahead is there at the first look: only a wait that idles
  // before looking is still seen by whoever runs the machine.
  pc.TypeAhead(KeyEnter);
  EXPECT_EQ(tk.ReadKey(), KeyEnter);
  EXPECT_EQ(pc.waits, 1);
  // This key is only in the script, so the single idle call before the look is also what delivers
  // it.
  pc.Key(KeyAltX);
  EXPECT_EQ(tk.ReadKey(), KeyAltX);
  EXPECT_EQ(pc.waits, 2);
}

TEST_F(InputTest, EventWaitAlsoIdlesBeforeItsFirstLook) {
  ASSERT_TRUE(tk.Initialize());
  pc.TypeAhead(KeyEsc);
  EXPECT_EQ(tk.WaitEvent().code, KeyEsc);
  EXPECT_EQ(pc.waits, 1);
}

TEST_F(InputTest, KeyPressedNeitherWaitsNorIdles) {
  // The key would arrive with the first idle call. Finding none shows that the check did not idle.
  pc.Key(KeyEsc);
  EXPECT_FALSE(tk.KeyPressed());
  EXPECT_EQ(pc.waits, 0);
}

TEST_F(InputTest, AWaitWithNothingLeftToComeEndsTheRun) {
  pc.allow_exhaustion = true;
  EXPECT_THROW(tk.ReadKey(), MachineHalt);
  EXPECT_EQ(pc.waits, 1);
}

TEST_F(InputTest, DelayGoesThroughTheBiosWaitInMicroseconds) {
  tk.Delay(75);
  EXPECT_EQ(pc.elapsed_us, 75'000u);
  // This is 5'000'000'000 microseconds, while CX:DX ends at 4'294'967'295, so the delay has to be
  // split over several BIOS waits.
  tk.Delay(5'000'000);  // more than CX:DX holds at once
  EXPECT_EQ(pc.elapsed_us, 75'000u + 5'000'000'000u);
}

TEST_F(InputTest, GreyCursorKeysReadAsTheirKeypadCodes) {
  // The grey keys put E0h in the low byte where the keypad has 00h; the scan code 48h is the same.
  pc.Key(0x48E0);
  EXPECT_EQ(tk.ReadKey(), KeyUp);
}

TEST_F(InputTest, MenuKeyCodesAreTheCharacterOr80hPlusTheScanCode) {
  // Alt-X has no character, so its scan code 2Dh counts: 128 + 45 = 173. For 1F73h the low byte is
  // a character and the scan code is ignored.
  EXPECT_EQ(MenuKeyCode(KeyAltX), 173);
  EXPECT_EQ(MenuKeyCode(KeyEnter), 13);
  EXPECT_EQ(MenuKeyCode(KeyEsc), 27);
  EXPECT_EQ(MenuKeyCode(0x1F73), 's');
  EXPECT_EQ(MenuKeyCode(KeyF1), 0x80 + 0x3B);
}

TEST_F(InputTest, EventWaitReportsButtonsWithThePointersCell) {
  ASSERT_TRUE(tk.Initialize());
  // The releases between the clicks produce no events of their own, and a key event carries column
  // and row 0.
  pc.Click(30, 20).Click(5, 6, ButtonRight).Click(80, 25, ButtonLeft | ButtonRight).Key(KeyEnter);
  const struct {
    uint16_t code;
    int column, row;
  } expected[] = {{MouseLeft, 30, 20}, {MouseRight, 5, 6}, {MouseBoth, 80, 25}, {KeyEnter, 0, 0}};
  for (const auto& e : expected) {
    const InputEvent ev = tk.WaitEvent();
    EXPECT_EQ(ev.code, e.code);
    EXPECT_EQ(ev.column, e.column);
    EXPECT_EQ(ev.row, e.row);
  }
}

TEST_F(InputTest, TwoClicksOnOneCellAreTwoEvents) {
  ASSERT_TRUE(tk.Initialize());
  // Cell and button are the same both times; only the release in between makes the second press a
  // new event.
  pc.Click(10, 10).Click(10, 10);
  EXPECT_EQ(tk.WaitEvent().code, MouseLeft);
  EXPECT_EQ(tk.WaitEvent().code, MouseLeft);
}

TEST_F(InputTest, KeysOnlyWaitIgnoresTheMouse) {
  ASSERT_TRUE(tk.Initialize());
  pc.Click(10, 10).Key(KeyEsc);
  EXPECT_EQ(tk.WaitEvent(EventSource::Keys).code, KeyEsc);
}

TEST_F(InputTest, WithoutAMouseTheEventWaitIsAKeyWait) {
  pc.mouse_present = false;
  EXPECT_FALSE(tk.Initialize());
  pc.Click(10, 10).Key(KeyEnter);
  EXPECT_EQ(tk.WaitEvent().code, KeyEnter);
}

TEST_F(InputTest, PointerInvertsTheCellUnderItAndFollowsTheMouse) {
  pc.FillPage(' ', 0x1F);
  pc.mouse_column = 40;
  pc.mouse_row = 12;
  ASSERT_TRUE(tk.Initialize());
  tk.mouse().InstallEventHandler();
  tk.mouse().ShowPointer();
  EXPECT_EQ(pc.Attr(40, 12), 0x1F) << "not drawn before the mouse is used";
  pc.Click(10, 5).Key(KeyEnter);
  tk.WaitEvent();
  EXPECT_EQ(pc.Attr(40, 12), 0x1F);
  // 77h flips the three colour bits of foreground and background and leaves the two top bits of
  // each half alone: 1Fh becomes 68h.
  EXPECT_EQ(pc.Attr(10, 5), 0x1F ^ 0x77) << "drawn where the mouse was used";
  tk.mouse().HidePointer();
  EXPECT_EQ(pc.Attr(10, 5), 0x1F);
  tk.WaitEvent();  // the release and Enter: nothing drawn while hidden
  EXPECT_EQ(pc.Attr(10, 5), 0x1F);
}

TEST_F(InputTest, HidingThePointerLeavesACellWrittenOverSinceAlone) {
  ASSERT_TRUE(tk.Initialize());
  tk.mouse().ShowPointer();
  // The mouse starts on this cell. Flipping the new 4Eh on hiding would turn it into 39h.
  tk.FastWrite("X", 1, 1, 0x4E);
  tk.mouse().HidePointer();
  EXPECT_EQ(pc.Attr(1, 1), 0x4E);
}

TEST_F(InputTest, ReplacedMouseHandlerSeesEveryChange) {
  ASSERT_TRUE(tk.Initialize());
  std::vector<MouseState> seen;
  tk.mouse().SetEventHandler([&](const MouseState& s) { seen.push_back(s); });
  pc.Click(3, 4).Key(KeyEnter);
  tk.WaitEvent();
  // The second wait idles twice: the first call lets the button go, the next brings Enter. That is
  // how the handler gets to see the release.
  tk.WaitEvent();
  ASSERT_EQ(seen.size(), 2u);  // moved with the button down, then the release
  EXPECT_EQ(seen[0], (MouseState{3, 4, ButtonLeft}));
  EXPECT_EQ(seen[1], (MouseState{3, 4, 0}));
}

TEST_F(InputTest, WindowsOpenAndCloseUnderAVisiblePointerWithoutLeavingItBehind) {
  pc.PatternPage();
  ASSERT_TRUE(tk.Initialize());
  pc.mouse_column = 20;  // moved since the driver's reset
  pc.mouse_row = 10;
  // The poll makes the toolkit notice the move, so the pointer has a cell to be shown on, one that
  // the window will cover.
  tk.mouse().Poll();
  tk.mouse().ShowPointer();
  const std::vector<uint8_t> with_pointer = pc.Page();
  WindowSpec spec;
  spec.rect = Rect{15, 5, 65, 15};
  const WindowResult w = tk.windows().OpenWindow(spec);
  EXPECT_EQ(pc.Attr(20, 10), 0x07 ^ 0x77) << "the pointer stays on top of the new window";
  tk.windows().DisposeWindow(w.id);
  // Had the window kept the inverted cell as its background, drawing the pointer again after the
  // restore would invert it twice.
  EXPECT_EQ(pc.Page(), with_pointer);
}

}  // namespace
}  // namespace zv::toolkit
