/*
 * Drives the list browser on a simulated machine fed with a script of keys and clicks, and checks
 * what Run returns, which commands reach the owner, what the screen shows and which pick-list
 * settings are put back. A test starts a run, builds a browser on that run's program, calls Run
 * and then reads the browser's records or the video cells. A script that ends in a choice makes
 * Run return; one that stops earlier raises MachineHalt inside a showing, and the screen can be
 * examined as it stood. The browser works on the run's program, so it must be gone before another
 * Start replaces the run.
 */
#include "ui/list_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lowlevel/dos_runtime.h"
#include "lowlevel/platform.h"
#include "platform/toolkit/key_codes.h"
#include "support/test_machine.h"

namespace zv::testing {
namespace {

using toolkit::KeyDel;
using toolkit::KeyIns;
using toolkit::PickMouse;

// The owner's commands, as the changed-file browser binds them.
constexpr uint8_t CommandIns = 14;
constexpr uint8_t CommandDel = 15;
// OwnerBrowser adds no key for this command; the F1 case relies on a binding already in the key
// table.
constexpr uint8_t CommandHelp = 10;

// The window: framed, columns 10-40, rows 5-15 at most; the items start on
// row 6, one a row, and the frame ends one row below the last item shown.
constexpr uint8_t WindowLeft = 10;
constexpr uint8_t WindowTop = 5;
constexpr uint8_t WindowRight = 40;
// The frame takes rows 5 and 11, which leaves rows 6 to 10 for the items.
constexpr uint8_t WindowBottom = 11;  // room for five items
constexpr int FirstItemRow = WindowTop + 1;
constexpr int ItemColumn = WindowLeft + 1;
constexpr uint8_t HighlightAttr = 0x70;
constexpr uint8_t NormalAttr = 0x1F;

std::string ItemText(int32_t item) { return "ITEM " + std::to_string(item); }
// The role is ignored, so an item reads the same highlighted or not, and tests tell the two apart
// by attribute.
ui::BrowserItemSource Texts() {
  return [](int32_t item, toolkit::PickRole) { return ItemText(item); };
}

ui::BrowserWindow Window(uint8_t left = WindowLeft, uint8_t top = WindowTop, uint8_t right = WindowRight,
                         uint8_t bottom = WindowBottom, bool framed = true) {
  ui::BrowserWindow window;
  window.area = toolkit::Rect{left, top, right, bottom};
  window.framed = framed;
  // HighlightAttr must differ from the other six entries, because Highlighted() recognises the
  // highlight by this value alone.
  window.colours = {0x1F, 0x1F, 0x1E, HighlightAttr, NormalAttr, 0x1F, 0x1F};
  return window;
}

// An owner like the changed-file browser: binds Ins and Del, sets the item
// count in Prepare (from a list, one count a showing, the last one kept)
// and writes down every command it is handed with the highlight at the
// time.
class OwnerBrowser : public ui::ListBrowser {
 public:
  // The list of counts needs at least one entry, since Prepare takes its last one when the
  // showings outnumber it.
  explicit OwnerBrowser(Program& program, std::vector<int32_t> counts = {5})
      : ListBrowser(program, Window(), Texts()), counts_(std::move(counts)) {
    // These are added once the base constructor has run, and are expected to be gone again when
    // the browser is destroyed.
    kit().pick_list().Keys().Add(KeyIns, CommandIns);
    kit().pick_list().Keys().Add(KeyDel, CommandDel);
  }

  void Prepare() override {
    ++prepared;
    // With counts {10, 2} the first showing takes index 0 and gets 10, the second takes index 1
    // and gets 2, and a third stays at index 1.
    SetItemCount(counts_[std::min(static_cast<size_t>(prepared), counts_.size()) - 1]);
  }
  void ProcessCommand(uint8_t command) override {
    // The command is written down before the result is set, so the one that ends Run is on record
    // too.
    commands.push_back(command);
    current_at_command.push_back(Current());
    // While end_on is empty it equals no command, and the browser goes on to another showing.
    if (command == end_on) SetResult(-5);
  }

  int prepared = 0;
  std::vector<uint8_t> commands;
  std::vector<int32_t> current_at_command;
  std::optional<uint8_t> end_on;

 private:
  std::vector<int32_t> counts_;
};

class ListBrowserTest : public ::testing::Test {
 protected:
  // A run in text mode 3 with the mouse found, as start-up leaves it.
  TestRun& Start(std::string_view keys, bool with_mouse = true) {
    // Tests call this once per case; the old machine run goes away here, and with it the screen
    // the previous case left.
    run_ = std::make_unique<TestRun>(machine_, keys);
    if (with_mouse) run_->kit().Initialize();
    run_->kit().crt().TextMode(3);
    return *run_;
  }
  // Runs the browser and expects the key script to run out in a showing.
  static void RunUntilKeysUsedUp(ui::ListBrowser& browser) {
    // Other exceptions pass through and fail the test; a halt for another reason than used-up
    // input fails the check below.
    try {
      browser.Run();
      ADD_FAILURE() << "Run returned instead of waiting";
    } catch (const MachineHalt& halt) {
      EXPECT_EQ(halt.reason(), MachineHalt::Reason::InputExhausted);
    }
  }
  // One cell is enough: the first column inside the frame, which belongs to the item's row.
  bool Highlighted(int item_row) { return run_->Attr(item_row, ItemColumn) == HighlightAttr; }

  TestMachine machine_;
  std::unique_ptr<TestRun> run_;
};

struct KeysCase {
  const char* what;
  const char* keys;
  int32_t result;
  std::vector<uint8_t> commands;  // what reached ProcessCommand
};

TEST_F(ListBrowserTest, ShouldReturnTheSelectedItemOrLeaveAndHandTheRestToTheOwner) {
  // Items start on row 6, so the click on row 9 lands on item 4. It moves the highlight without
  // selecting, and Enter is still needed to return it.
  const KeysCase cases[] = {
      {"Esc leaves", "Esc", ui::NoItemSelected, {}},
      {"the right button leaves", "rclick:20,7", ui::NoItemSelected, {}},
      {"Enter on the first item", "Enter", 1, {}},
      {"Down Down Enter", "Down Down Enter", 3, {}},
      {"End Enter", "End Enter", 5, {}},
      {"a click moves the highlight", "click:20,9 Enter", 4, {}},
      {"Ins goes to the owner, then Enter", "Down Ins Down Enter", 3, {CommandIns}},
      {"F1 goes to the owner, then Esc", "F1 Esc", ui::NoItemSelected, {CommandHelp}},
      {"both owner keys, then the right button", "Ins Del rclick:1,1", ui::NoItemSelected,
       {CommandIns, CommandDel}},
  };
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun& run = Start(c.keys);
    OwnerBrowser browser(run.program());
    EXPECT_EQ(browser.Run(), c.result);
    EXPECT_EQ(browser.commands, c.commands);
    // A command closes one showing and opens the next: two commands before the right button make
    // three showings.
    EXPECT_EQ(browser.prepared, static_cast<int>(c.commands.size()) + 1) << "one Prepare a showing";
  }
}

TEST_F(ListBrowserTest, ShouldShowTheListAgainWithTheSameItemHighlightedAfterAnOwnersCommand) {
  TestRun& run = Start("Down Down Ins");
  OwnerBrowser browser(run.program());
  RunUntilKeysUsedUp(browser);
  EXPECT_EQ(browser.commands, std::vector<uint8_t>{CommandIns});
  EXPECT_EQ(browser.current_at_command, std::vector<int32_t>{3});
  EXPECT_EQ(browser.prepared, 2);
  // The second showing, waiting.
  EXPECT_NE(run.Row(WindowTop).find(" BROWSER "), std::string::npos) << run.Text();
  EXPECT_NE(run.Row(FirstItemRow + 2).find("ITEM 3"), std::string::npos) << run.Text();
  EXPECT_TRUE(Highlighted(FirstItemRow + 2)) << run.Text();
  EXPECT_FALSE(Highlighted(FirstItemRow));
}

TEST_F(ListBrowserTest, ShouldKeepTheScrolledWindowWhereTheUserLeftItAcrossAnOwnersCommand) {
  // Twenty items in five rows: seven Downs scroll to items 4-8, two Ups
  // bring the highlight back to item 6 in the middle row.
  TestRun& run = Start("Down Down Down Down Down Down Down Up Up Ins");
  // The single count is used again for the second showing, so item 6 still exists and the position
  // can be kept.
  OwnerBrowser browser(run.program(), {20});
  RunUntilKeysUsedUp(browser);
  EXPECT_EQ(browser.current_at_command, std::vector<int32_t>{6});
  EXPECT_NE(run.Row(FirstItemRow).find("ITEM 4"), std::string::npos) << run.Text();
  EXPECT_NE(run.Row(FirstItemRow + 2).find("ITEM 6"), std::string::npos) << run.Text();
  EXPECT_TRUE(Highlighted(FirstItemRow + 2)) << run.Text();
}

TEST_F(ListBrowserTest, ShouldStartOnTheFirstItemWhenPrepareTakesTheHighlightedOneAway) {
  {
    SCOPED_TRACE("selected after the list shrank");
    TestRun& run = Start("Down Down Down Down Ins Enter");
    // Four Downs put the highlight on item 5, which the second count of 2 no longer covers, so
    // Enter must give item 1.
    OwnerBrowser browser(run.program(), {10, 2});
    EXPECT_EQ(browser.Run(), 1);
    EXPECT_EQ(browser.current_at_command, std::vector<int32_t>{5});
  }
  {
    SCOPED_TRACE("on the screen");
    TestRun& run = Start("Down Down Down Down Ins");
    OwnerBrowser browser(run.program(), {10, 2});
    RunUntilKeysUsedUp(browser);
    EXPECT_TRUE(Highlighted(FirstItemRow)) << run.Text();
    EXPECT_FALSE(Highlighted(FirstItemRow + 1)) << run.Text();
    // The window has shrunk to the two items left.
    EXPECT_NE(run.Row(FirstItemRow + 1).find("ITEM 2"), std::string::npos) << run.Text();
    // With two items on rows 6 and 7, row 8 holds the bottom of the frame.
    EXPECT_EQ(run.Row(FirstItemRow + 2).find("ITEM"), std::string::npos) << run.Text();
  }
}

TEST_F(ListBrowserTest, ShouldEndRunWhenTheOwnerSetsANegativeResult) {
  TestRun& run = Start("Down Del");
  OwnerBrowser browser(run.program());
  browser.end_on = CommandDel;
  EXPECT_EQ(browser.Run(), -5);
  // Had Run shown the list again, Prepare would have counted 2 and the used-up script would have
  // halted the machine.
  EXPECT_EQ(browser.prepared, 1);
}

TEST_F(ListBrowserTest, ShouldSwitchThePickListToTheMouseOnlyWhenThereIsOne) {
  for (const bool with_mouse : {true, false}) {
    SCOPED_TRACE(with_mouse ? "with a mouse" : "without a mouse");
    TestRun& run = Start("", with_mouse);
    OwnerBrowser browser(run.program());
    // Checked without calling Run: the constructor alone has to make the switch.
    EXPECT_EQ(run.kit().pick_list().MouseOption(),
              static_cast<uint8_t>(with_mouse ? PickMouse::KeysAndMouse : PickMouse::KeysOnly));
    EXPECT_EQ(run.kit().mouse().EventHandlerInstalled(), with_mouse);
  }
}

struct EndCase {
  const char* what;
  const char* keys;
  bool run;
};

TEST_F(ListBrowserTest, ShouldPutTheKeyTableAndMouseOptionBackAsItFoundThem) {
  const EndCase ends[] = {
      {"never run", "", false},
      {"run and left", "Ins Esc", true},
      {"run until the key script ran out", "Ins", true},
  };
  for (const EndCase& end : ends) {
    SCOPED_TRACE(end.what);
    TestRun& run = Start(end.keys);
    toolkit::PickList& pick = run.kit().pick_list();
    // A table and an option that are not the toolkit's own, so that
    // putting back the toolkit's defaults would not pass.
    ASSERT_TRUE(pick.Keys().Add('x', 20));
    pick.SetMouseOption(PickMouse::KeysOnly);
    const toolkit::PickKeyBytes before = pick.Keys().Bytes();
    // The browser lives inside this block, so its destructor has run before the checks after it,
    // whether the block ends normally or by the halt that the third case provokes.
    try {
      OwnerBrowser browser(run.program());
      EXPECT_NE(pick.Keys().Bytes(), before) << "the owner's keys are bound";
      EXPECT_EQ(pick.MouseOption(), static_cast<uint8_t>(PickMouse::KeysAndMouse));
      if (end.run) browser.Run();
    } catch (const MachineHalt&) {
    }
    EXPECT_EQ(pick.Keys().Bytes(), before);
    EXPECT_EQ(pick.MouseOption(), static_cast<uint8_t>(PickMouse::KeysOnly));
  }
}

TEST_F(ListBrowserTest, ShouldStopOnRunTimeError216WithoutItemTexts) {
  TestRun& run = Start("Enter");
  ui::ListBrowser browser(run.program(), Window(), nullptr);
  // A non-zero count gives the browser something to draw, so the absent item source matters.
  browser.SetItemCount(3);
  try {
    browser.Run();
    ADD_FAILURE() << "Run returned";
  } catch (const lowlevel::RunTimeError& error) {
    EXPECT_EQ(error.code(), 216);
  }
}

struct NoShowCase {
  const char* what;
  uint8_t left, top, right, bottom;
  bool framed;
};

TEST_F(ListBrowserTest, ShouldReturnMinusOneWithoutWaitingWhenNothingCanBeShown) {
  // The coordinates count from 1 on a screen of 80 by 25, so column 0, column 81 and row 26 lie
  // outside. In the last case columns 10 and 11 are both frame.
  const NoShowCase cases[] = {
      {"left of the screen", 0, WindowTop, WindowRight, WindowBottom, true},
      {"right of the screen", WindowLeft, WindowTop, 81, WindowBottom, true},
      {"below the screen", WindowLeft, 26, WindowRight, 30, false},
      {"corners swapped", WindowRight, WindowTop, WindowLeft, WindowBottom, true},
      {"a frame with no room inside", WindowLeft, WindowTop, WindowLeft + 1, WindowBottom, true},
  };
  for (const NoShowCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun& run = Start("");  // waiting for a key would halt the run
    ui::ListBrowser browser(run.program(), Window(c.left, c.top, c.right, c.bottom, c.framed), Texts());
    browser.SetItemCount(3);
    EXPECT_EQ(browser.Run(), ui::NoItemSelected);
  }
}

TEST_F(ListBrowserTest, ShouldTellTheItemSourceWhichItemIsHighlighted) {
  TestRun& run = Start("Down Down Enter");
  std::vector<int32_t> highlighted;
  ui::ListBrowser browser(run.program(), Window(), [&](int32_t item, toolkit::PickRole role) {
    if (role == toolkit::PickRole::Highlighted) highlighted.push_back(item);
    return ItemText(item);
  });
  browser.SetItemCount(4);
  EXPECT_EQ(browser.Run(), 3);
  // Exact equality also means that no item is asked for as highlighted twice: once for the opening
  // showing and once after each Down.
  EXPECT_EQ(highlighted, (std::vector<int32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace zv::testing
