/*
 * Builds two menus, a vertical one with nested sub-lists and a horizontal option bar, and plays
 * keys and clicks through them. Building comes first: lists and items are added in nesting order,
 * then FinishBuild makes the menu usable. Choose then returns the highlighted item's id with the
 * key that ended the choice. It leaves its lists on the screen, so a test can inspect them or call
 * Choose again, until Close or CloseSaving takes them away. Highlights live in the menu and
 * outlast closing; Reset puts them back.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

#include "fake_pc.h"
#include "platform/toolkit/pull_down_menu.h"

namespace zv::toolkit {
namespace {

using testing::FakePc;

// Seen on the screen, 70h is the frame and plain items, 20h the highlighted item, 2Eh and 74h the
// selection characters with and without highlight, 1Fh the help line and 78h a disabled item.
constexpr MenuColours MainColours{0x70, 0x2E, 0x70, 0x20, 0x74, 0x1F, 0x78, 0x78};

// The program's main menu: a top list at the right of the screen, with
// Scan disabled, and sub-lists below it.
void BuildMainMenu(PullDownMenu& menu) {
  auto list = [&](int column, int row) {
    ASSERT_TRUE(menu.AddList(MenuListSpec{column, row, 24, MenuOrientation::Vertical, SingleFrame, MainColours, ""}));
  };
  auto item = [&](std::string caption, int position, uint32_t id, std::string help) {
    // The fixed 2 is the one-based place of the selection character in the caption. Captions here
    // start with a blank, so it names the first letter.
    ASSERT_TRUE(menu.AddItem(MenuItemSpec{std::move(caption), position, 2, id, std::move(help)}));
  };
  // Opens and ends its own list, so it must directly follow the item it belongs to. Building can
  // then go on with the next item of the same parent.
  auto yes_no = [&](int row, uint32_t yes, uint32_t no) {
    list(49, row);
    item(" Yes ", 1, yes, " Yes ");
    item(" No ", 2, no, " No ");
    menu.EndList();
  };
  list(62, 3);
  item(" Info       \x10", 1, 10, " Information ... ");
  list(62, 10);
  item(" RU'98 Ridu ", 1, 11, " Information of RU'98 Ridu ... ");
  item(" Disk(s)     ", 2, 12, " Disk(s) information ... ");
  item(" Analyzer    ", 3, 16, " Information of Analyzer ... ");
  item(" Author ...  ", 4, 17, " Information about author ... ");
  menu.EndList();
  item(" Control  ", 2, 20, " Begin control ... ");
  item(" Setup      \x10", 3, 30, " Setup of programm ...");
  list(58, 10);
  item(" Create table ", 1, 31, " Creating system tables ...");
  item(" Load on IDE port? \x10", 2, 32, " Load info on IDE pot's ?");
  yes_no(12, 41, 42);
  item(" Check drive A: ?  \x10", 3, 33, " Check drive A: ?");
  yes_no(13, 43, 44);
  item(" Create LOG-file?  \x10", 4, 34, " Create/update LOG-file ? ");
  yes_no(14, 45, 46);
  menu.EndList();
  item(" Scan ", 4, 100, " Scan files for viruses ...");
  item(" Exit ", 5, 50, " Exit to DOS ...");
  menu.EndList();
  ASSERT_TRUE(menu.FinishBuild());
  ASSERT_TRUE(menu.SetEnabled(100, false));
  // Alt-X is reported as 173: its scan code 2Dh is 45, and 128 is added to it.
  menu.SetSelectKeys({KeyAltX});
}

// Fixture with the menu built but not yet shown. The background is copied after building and
// before the first Choose, so it is the screen that closing the menu has to bring back. The mouse
// starts in column 1, row 12, a place the pointer test depends on.
class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.FillPage(0xB0, 0x71);
    pc.mouse_column = 1;
    pc.mouse_row = 12;
    tk.Initialize();
    BuildMainMenu(menu);
    background = pc.Page();
  }
  FakePc pc;
  Toolkit tk{pc};
  PullDownMenu menu{tk};
  std::vector<uint8_t> background;
};

struct KeyCase {
  const char* name;
  std::vector<uint16_t> keys;
  MenuChoice expected;
  int depth;  // lists open when the choice ended
};

// The parameter interface is added beside the fixture because MainMenuTest is a gtest Test
// already; TestWithParam would bring in a second Test base.
class MainMenuKeys : public MainMenuTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MainMenuKeys, EndsTheChoiceOnTheRightItemWithTheRightKey) {
  const KeyCase& c = GetParam();
  for (uint16_t k : c.keys) pc.Key(k);
  EXPECT_EQ(menu.Choose(), c.expected);
  EXPECT_EQ(menu.OpenDepth(), c.depth);
  // Without this, a choice that ended too early could pass with the right item while later keys
  // were never read.
  EXPECT_EQ(pc.Pending(), 0u) << "every key was used";
}

// The cast through an unsigned byte keeps characters above 7Fh from being sign-extended into the
// high byte. The key has scan code 0, so K('\r') tests Enter by its character alone.
constexpr uint16_t K(char c) { return static_cast<uint16_t>(static_cast<uint8_t>(c)); }

// A letter that chooses an item reports 13, as Enter does, so callers need not tell the two apart.
// For Alt-X in a sub-list: S opens Setup on 31, Down goes to 32, Enter opens its Yes/No list on
// 41, Down goes to 42, and the choice ends as 42 with three lists open.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainMenuKeys,
    ::testing::Values(
        KeyCase{"LetterChoosesAnItemWithoutSubList", {K('C')}, {20, 13}, 1},
        KeyCase{"LettersMatchInEitherCase", {K('c')}, {20, 13}, 1},
        KeyCase{"SOpensSetupBecauseScanIsDisabled", {K('S'), K('C')}, {31, 13}, 2},
        KeyCase{"LowerCaseSOpensSetupToo", {K('s'), K('c')}, {31, 13}, 2},
        KeyCase{"APicksAnalyzerBeforeAuthor", {K('I'), K('A')}, {16, 13}, 2},
        KeyCase{"LowerCaseAPicksAnalyzerToo", {K('i'), K('a')}, {16, 13}, 2},
        KeyCase{"EscAtTheTopListEndsWithEsc", {KeyEsc}, {10, 27}, 1},
        KeyCase{"EscClosesASubListFirst", {KeyEnter, KeyEsc, KeyEsc}, {10, 27}, 1},
        KeyCase{"AltXEndsAtTheTopList", {KeyAltX}, {10, 173}, 1},
        KeyCase{"AltXEndsInsideASetupSubList", {K('S'), KeyDown, KeyEnter, KeyDown, KeyAltX}, {42, 173}, 3},
        // н (ADh) is 173 in the menu's form of a key, as Alt-X is: only the
        // whole key 2D00h ends the choice, so Y on a Cyrillic layout does not.
        KeyCase{"CyrillicEnIsNoAltX", {0x15AD, 0x00AD, KeyEsc}, {10, 27}, 1},
        KeyCase{"DownSkipsTheDisabledScan", {KeyDown, KeyDown, KeyDown, KeyEnter}, {50, 13}, 1},
        KeyCase{"UpSkipsTheDisabledScan", {KeyEnd, KeyUp, KeyUp, K('\r')}, {20, 13}, 1},
        KeyCase{"UpFromTheFirstItemWrapsToTheLast", {KeyUp, KeyEnter}, {50, 13}, 1},
        KeyCase{"RightOpensAndLeftClosesASubList", {KeyRight, KeyDown, KeyLeft, KeyDown, KeyEnter}, {20, 13}, 1},
        KeyCase{"EnterOnASubListItemChoosesIt", {KeyEnter, KeyDown, KeyEnter}, {12, 13}, 2},
        KeyCase{"LetterOnASubListItemOpensTheNextList",
                {K('s'), K('l'), K('n')}, {42, 13}, 3},
        KeyCase{"UnknownLettersAndKeysAreIgnored", {K('z'), KeyF1, KeyTab, K('e')}, {50, 13}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenuTest, DrawsTheTopListWithItsColoursAndTheHelpLine) {
  pc.Key(KeyEsc);
  menu.Choose();
  // The first captured page shows the menu as it stood while waiting for the first key.
  const std::vector<uint8_t>& shown = pc.pages.at(0);
  auto ch = [&](int col, int row) { return shown[static_cast<size_t>(((row - 1) * 80 + col - 1) * 2)]; };
  auto at = [&](int col, int row) { return shown[static_cast<size_t>(((row - 1) * 80 + col - 1) * 2 + 1)]; };
  // Frame: columns 62-76 (13 columns of caption), rows 3-9 (five items).
  EXPECT_EQ(ch(62, 3), 0xDA);
  EXPECT_EQ(ch(76, 3), 0xBF);
  EXPECT_EQ(ch(62, 9), 0xC0);
  EXPECT_EQ(ch(76, 9), 0xD9);
  EXPECT_EQ(at(62, 3), 0x70);
  EXPECT_EQ(ch(75, 4), 0x10);
  EXPECT_EQ(at(63, 4), 0x20) << "the highlighted item";
  EXPECT_EQ(at(64, 4), 0x2E) << "its selection character";
  EXPECT_EQ(at(63, 5), 0x70) << "an item";
  EXPECT_EQ(at(64, 5), 0x74) << "its selection character";
  EXPECT_EQ(ch(64, 5), 'C');
  EXPECT_EQ(ch(64, 7), 'S');
  for (int col = 63; col <= 75; ++col) EXPECT_EQ(at(col, 7), 0x78) << "Scan is drawn disabled, letter included";
  EXPECT_EQ(at(63, 8), 0x70);
  EXPECT_EQ(at(61, 3), 0x71) << "nothing left of the frame";
  std::string help;
  for (int col = 1; col <= 80; ++col) help.push_back(static_cast<char>(ch(col, 24)));
  // The help text has 17 characters, and 63 blanks fill the row to 80. An older, longer text could
  // otherwise remain visible behind a shorter one.
  EXPECT_EQ(help, std::string(" Information ... ") + std::string(63, ' '));
  EXPECT_EQ(at(1, 24), 0x1F);
  EXPECT_EQ(at(80, 24), 0x1F);
}

TEST_F(MainMenuTest, HelpLineFollowsTheHighlight) {
  pc.Keys({KeyDown, KeyEnter});
  menu.Choose();
  // Text takes the row before the column, while Attr and Char take the column before the row. The
  // help text is 19 characters long, so the twentieth is already padding.
  EXPECT_EQ(pc.Text(24, 1, 20), " Begin control ...  ");
}

TEST_F(MainMenuTest, ClosingASubListPutsBackWhatItCovered) {
  pc.Keys({KeyDown, KeyDown, KeyEnter, KeyEsc, KeyEsc});
  menu.Choose();
  // One page is captured for each key read. Page 2 shows Setup highlighted before Enter, page 3
  // its open list, and page 4 the screen after the first Esc.
  ASSERT_EQ(pc.pages.size(), 5u);
  EXPECT_NE(pc.pages[3], pc.pages[2]) << "the Setup list was open";
  EXPECT_EQ(pc.pages[4], pc.pages[2]);
}

TEST_F(MainMenuTest, CloseSavingPutsBackTheScreenAndReopenShowsTheSameChain) {
  // S opens Setup on 31, two Downs reach 33, Enter opens its Yes/No list and Y chooses 43. That is
  // a chain of three lists.
  pc.Keys({K('S'), KeyDown, KeyDown, KeyEnter, K('Y')});
  ASSERT_EQ(menu.Choose(), (MenuChoice{43, 13}));
  const std::vector<uint8_t> chosen = pc.Page();
  MenuPath path;
  menu.CloseSaving(path);
  EXPECT_EQ(menu.OpenDepth(), 0);
  EXPECT_EQ(path.Depth(), 3u);
  EXPECT_EQ(pc.Page(), background) << "lists, shadows and the help row all put back";

  ASSERT_TRUE(menu.Reopen(path));
  EXPECT_EQ(menu.OpenDepth(), 3);
  pc.Key(KeyEnter);
  EXPECT_EQ(menu.Choose(), (MenuChoice{43, 13})) << "the highlight is where it was";
  // The page captured while waiting for Enter must equal the one left by the first choice, which
  // covers list positions, highlights and help text together.
  EXPECT_EQ(pc.pages.back(), chosen);
}

TEST_F(MainMenuTest, CloseSavingWithNothingOpenKeepsThePath) {
  pc.Keys({K('I'), K('D')});
  menu.Choose();
  MenuPath path;
  menu.CloseSaving(path);
  // Nothing is open by now. The second call must leave the stored chain of two lists alone instead
  // of replacing it with an empty one.
  menu.CloseSaving(path);
  EXPECT_EQ(path.Depth(), 2u);
}

TEST_F(MainMenuTest, AForgottenPathReopensOnlyTheTopListWithItsHighlightKept) {
  pc.Keys({K('S'), KeyDown, KeyEnter, K('N')});
  ASSERT_EQ(menu.Choose(), (MenuChoice{42, 13}));
  MenuPath path;
  menu.CloseSaving(path);
  path.Clear();
  pc.Key(KeyEsc);
  // Choose is not given the path and opens the top list itself. The highlight on Setup, 30,
  // therefore comes from the menu's own state, which CloseSaving left in place.
  EXPECT_EQ(menu.Choose(), (MenuChoice{30, 27}));
  EXPECT_EQ(menu.OpenDepth(), 1);
}

TEST_F(MainMenuTest, CloseWithoutResetKeepsHighlightsAndResetForgetsThem) {
  pc.Keys({KeyDown, KeyEnter});
  ASSERT_EQ(menu.Choose(), (MenuChoice{20, 13}));
  menu.Close();
  EXPECT_EQ(pc.Page(), background);
  pc.Key(KeyEnter);
  EXPECT_EQ(menu.Choose(), (MenuChoice{20, 13}));
  menu.Close();
  // Close alone kept the highlight on 20 above. After Reset the next choice starts on the first
  // item again.
  menu.Reset();
  pc.Key(KeyEsc);
  EXPECT_EQ(menu.Choose(), (MenuChoice{10, 27}));
}

TEST_F(MainMenuTest, ADisabledItemIsSkippedUntilEnabledAgain) {
  pc.Keys({KeyDown, KeyDown, KeyDown, KeyEnter});
  EXPECT_EQ(menu.Choose(), (MenuChoice{50, 13}));
  menu.Close();
  // Needed for the second round: without it the highlight would start on Exit, and the same three
  // Downs would end elsewhere.
  menu.Reset();
  ASSERT_TRUE(menu.SetEnabled(100, true));
  pc.Keys({KeyDown, KeyDown, KeyDown, KeyEnter});
  EXPECT_EQ(menu.Choose(), (MenuChoice{100, 13}));
  EXPECT_EQ(pc.Attr(63, 7), 0x20) << "drawn as an ordinary item now";
  EXPECT_FALSE(menu.SetEnabled(999, false));
}

TEST_F(MainMenuTest, DisablingTheHighlightedItemMovesTheHighlightOn) {
  pc.Keys({KeyDown, KeyEsc});
  menu.Choose();
  ASSERT_TRUE(menu.SetEnabled(20, false));
  // The list is still open after Esc, so disabling takes effect on the screen at once: row 5 turns
  // to 78h and the highlight attribute moves to row 6.
  EXPECT_EQ(menu.HighlightedId(), 30u);
  EXPECT_EQ(pc.Attr(63, 5), 0x78);
  EXPECT_EQ(pc.Attr(63, 6), 0x20);
}

TEST_F(MainMenuTest, AMenuGoingAwayOpenLeavesTheScreenAlone) {
  // Held by pointer so that the test decides when the destructor runs: after the exit screen is
  // written, with the top list still open. Putting back covered cells at that moment would
  // overwrite the new screen.
  auto doomed = std::make_unique<PullDownMenu>(tk);
  BuildMainMenu(*doomed);
  pc.Key(KeyEsc);
  doomed->Choose();
  tk.crt().TextMode(TextModeColour80);  // the exit screen
  tk.crt().Write("Known viruses:");
  const std::vector<uint8_t> exit_screen = pc.Page();
  doomed.reset();
  EXPECT_EQ(pc.Page(), exit_screen);
}

class MainMenuMouseTest : public MainMenuTest {
 protected:
  void SetUp() override {
    MainMenuTest::SetUp();
    menu.SetMouse(true);
  }
};

TEST_F(MainMenuMouseTest, ClickOnAnItemChoosesIt) {
  pc.Click(66, 5);
  EXPECT_EQ(menu.Choose(), (MenuChoice{20, 13}));
}

TEST_F(MainMenuMouseTest, ClickOnAnItemWithASubListOpensItAndAClickInsideChooses) {
  // The Info list has its frame top in row 10, so its items start in row 11 and row 13 is the
  // third, Analyzer.
  pc.Click(63, 4).Click(70, 13);
  EXPECT_EQ(menu.Choose(), (MenuChoice{16, 13}));
  EXPECT_EQ(menu.OpenDepth(), 2);
}

TEST_F(MainMenuMouseTest, ClickOnADisabledItemOrTheFrameDoesNothing) {
  // Row 7 holds the disabled Scan, and column 62 is the left frame beside Control. Neither click
  // ends the choice, so Esc is what does.
  pc.Click(66, 7).Click(62, 5).Key(KeyEsc);
  EXPECT_EQ(menu.Choose(), (MenuChoice{10, 27}));
}

TEST_F(MainMenuMouseTest, ClickOutsideTheListsClosesTheSubLists) {
  pc.Keys({K('S'), KeyDown, KeyEnter}).Click(10, 10).Key(KeyEsc);
  // The outside click closes two sub-lists but not the top list, which stays open on Setup until
  // Esc.
  EXPECT_EQ(menu.Choose(), (MenuChoice{30, 27}));
  EXPECT_EQ(menu.OpenDepth(), 1);
}

TEST_F(MainMenuMouseTest, ClickOnAParentListClosesTheListsBelowIt) {
  // Column 64, row 5 is Control in the top list, which the deeper lists leave uncovered. One click
  // both closes them and chooses the item.
  pc.Keys({K('S'), KeyDown, KeyEnter}).Click(64, 5);
  EXPECT_EQ(menu.Choose(), (MenuChoice{20, 13}));
  EXPECT_EQ(menu.OpenDepth(), 1);
}

TEST_F(MainMenuMouseTest, RightButtonActsAsEsc) {
  // The first right click closes the Info list and the second ends the choice, just as two Esc
  // keys would.
  pc.Key(KeyEnter).Click(1, 1, ButtonRight).Click(1, 1, ButtonRight);
  EXPECT_EQ(menu.Choose(), (MenuChoice{10, 27}));
}

TEST_F(MainMenuMouseTest, PointerShowsWhileWaitingOnceTheMouseMovedAndIsGoneAfterTheChoice) {
  pc.Key(KeyEnter).Key(KeyEnter);
  EXPECT_EQ(menu.Choose(), (MenuChoice{11, 13}));
  EXPECT_EQ(pc.pages[0][(11 * 80 + 0) * 2 + 1], 0x71) << "a mouse nobody moved draws no pointer";

  pc.mouse_row = 13;  // the user moves the mouse
  // The new position counts as a movement once it has been polled. The pages are then cleared so
  // that the search below sees captures from the second choice alone.
  tk.mouse().Poll();
  pc.pages.clear();
  pc.Key(KeyEnter).Key(KeyEnter);
  EXPECT_EQ(menu.Choose(), (MenuChoice{11, 13}));
  // The pointer is the cell's attribute XORed with 77h, so 71h turns into 06h. The same XOR undoes
  // it, and the cell reads 71h again afterwards.
  EXPECT_TRUE(std::any_of(pc.pages.begin(), pc.pages.end(),
                          [](const std::vector<uint8_t>& page) { return page[(12 * 80 + 0) * 2 + 1] == (0x71 ^ 0x77); }))
      << "pointer at column 1, row 13";
  EXPECT_EQ(pc.Attr(1, 13), 0x71);
}

TEST_F(MainMenuMouseTest, WithMouseSupportOffClicksAreIgnored) {
  menu.SetMouse(false);
  pc.Click(66, 5).Key(KeyEsc);
  EXPECT_EQ(menu.Choose(), (MenuChoice{10, 27}));
}

// The review's option bar: one horizontal list, no visible frame, items at
// column offsets, selection characters not always the first letter.
class OptionBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const FrameChars blank{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(menu.AddList(MenuListSpec{15, 20, 24, MenuOrientation::Horizontal, blank,
                                          MenuColours{0x4F, 0x4F, 0x4F, 0x70, 0x4F, 0x1F, 0x47, 0x78}, ""}));
    // In a horizontal list the number after the caption is a column offset from the frame: 15 + 1
    // puts this item in column 16, and offset 42 puts the last in column 57.
    ASSERT_TRUE(menu.AddItem({" Analyzer ", 1, 2, 1, " Receive the detailed information on changes"}));
    ASSERT_TRUE(menu.AddItem({" Continue ", 14, 3, 2, " Continue and to update data if it is necessary "}));
    ASSERT_TRUE(menu.AddItem({" Restore ", 27, 2, 3, " Restore standard sector"}));
    ASSERT_TRUE(menu.AddItem({" Scaner  ", 42, 3, 4, " Start anti-virus scaner (Dr. Web, AVP or other)"}));
    ASSERT_TRUE(menu.EndList());
    ASSERT_TRUE(menu.FinishBuild());
  }
  FakePc pc;
  Toolkit tk{pc};
  PullDownMenu menu{tk};
};

TEST_F(OptionBarTest, ItemsStandAtTheirColumnsInOneRow) {
  pc.Key(KeyEsc);
  menu.Choose();
  EXPECT_EQ(pc.Text(21, 16, 10), " Analyzer ");
  EXPECT_EQ(pc.Text(21, 29, 10), " Continue ");
  EXPECT_EQ(pc.Text(21, 42, 9), " Restore ");
  EXPECT_EQ(pc.Text(21, 57, 9), " Scaner  ");
  EXPECT_EQ(pc.Char(15, 20), 0xFF);
  // The last caption covers columns 57 to 65, so the right frame stands in column 66.
  EXPECT_EQ(pc.Char(66, 22), 0xFF) << "the bar ends one column after the last caption";
  EXPECT_EQ(pc.Attr(16, 21), 0x70);
  EXPECT_EQ(pc.Attr(29, 21), 0x4F);
}

// Left from the first item wraps to the last. Letters follow the given positions, not the first
// letters: o is the third character of Continue, and c that of Scaner, so c chooses 4.
TEST_F(OptionBarTest, KeysOfAHorizontalList) {
  const struct {
    std::vector<uint16_t> keys;
    MenuChoice expected;
  } cases[] = {
      {{KeyRight, KeyEnter}, {2, 13}},
      {{KeyLeft, KeyEnter}, {4, 13}},
      {{KeyEnd, KeyHome, KeyEnter}, {1, 13}},
      {{K('o')}, {2, 13}},
      {{K('c')}, {4, 13}},
      {{K('R')}, {3, 13}},
      {{KeyDown, KeyUp, KeyEsc}, {1, 27}},
  };
  for (const auto& c : cases) {
    // A choice leaves its list open and its highlight moved, so each case has to start from a
    // closed and reset menu. Closing before anything was opened does no harm.
    menu.Close();
    menu.Reset();
    for (uint16_t k : c.keys) pc.Key(k);
    EXPECT_EQ(menu.Choose(), c.expected) << c.keys.size() << " keys from " << c.keys.front();
  }
}

TEST(PullDownMenuBuildTest, RejectsMistakesInTheBuildingOrder) {
  FakePc pc;
  Toolkit tk{pc};
  {
    PullDownMenu menu{tk};
    EXPECT_FALSE(menu.AddItem({" X ", 1, 2, 1, ""}));
    EXPECT_EQ(menu.BuildError(), MenuBuildError::NoList);
  }
  {
    PullDownMenu menu{tk};
    menu.AddList({});
    // The first list has no item yet, so there is nothing a second list could belong to.
    EXPECT_FALSE(menu.AddList({}));
    EXPECT_EQ(menu.BuildError(), MenuBuildError::SubListWithoutItem);
  }
  {
    PullDownMenu menu{tk};
    MenuListSpec narrow;
    narrow.column = 70;
    narrow.row = 3;
    menu.AddList(narrow);
    // The caption is 14 columns wide; from a frame at column 70 the right edge would be column 85.
    menu.AddItem({" far too wide ", 1, 2, 1, ""});
    EXPECT_FALSE(menu.FinishBuild());
    EXPECT_EQ(menu.BuildError(), MenuBuildError::DoesNotFit);
    EXPECT_EQ(menu.Choose(), MenuChoice{}) << "an unbuilt menu shows nothing and reads no key";
    EXPECT_EQ(pc.waits, 0);
  }
  {
    PullDownMenu menu{tk};
    menu.AddList({});
    menu.AddItem({" A ", 1, 2, 1, ""});
    menu.AddList({});
    menu.AddItem({" B ", 1, 2, 2, ""});
    // Neither of the two nested lists was ended.
    EXPECT_FALSE(menu.FinishBuild());
    EXPECT_EQ(menu.BuildError(), MenuBuildError::Unfinished);
  }
}

}  // namespace
}  // namespace zv::toolkit
