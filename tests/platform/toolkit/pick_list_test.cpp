/*
 * Drives the pick list with scripted keys and mouse clicks, then checks the command, item and
 * position it hands back and the cells it drew. A test queues its input first and then calls Show,
 * which works through that input until something ends the showing. Files builds the usual request,
 * whose callback also logs what the list asked for. The position is input and output at once, so
 * two showings in one test are linked through it. Screen checks mostly read captured pages,
 * because the window is gone again when Show returns.
 */
#include <gtest/gtest.h>

#include "fake_pc.h"
#include "platform/toolkit/toolkit.h"

namespace zv::toolkit {
namespace {

using testing::FakePc;

// The list has no action of its own for such a number. When a bound key is read, Show ends and
// returns the number, so the owner can act and then show the list again.
constexpr uint8_t CommandIns = 14;
constexpr uint8_t CommandDel = 15;

class PickListTest : public ::testing::Test {
 protected:
  // Fills the page with one known cell, so that B0h in attribute 71h means the window did not draw
  // there. The mouse starts at column 1, row 1, outside the area that Files asks for. The double
  // frame supplies the C9h, C8h and CDh that later checks look for.
  void SetUp() override {
    pc.FillPage(0xB0, 0x71);
    pc.mouse_column = 1;
    pc.mouse_row = 1;
    tk.Initialize();
    tk.windows().SetFrameChars(DoubleFrame);
  }
  // The changed-file browser's window and colours.
  PickRequest Files(int32_t count) {
    PickRequest r;
    r.count = count;
    // The callback captures the fixture, so a request must not outlive it. The log is not cleared
    // between showings; fixed indexes into it hold for the first showing of a test.
    r.items = [this](int32_t item, PickRole role) {
      asked.push_back({item, role});
      return "FILE" + std::to_string(item) + ".EXE ";
    };
    r.area = Rect{3, 16, 77, 22};
    r.header = " Results of check files ";
    r.colours = {0x1F, 0x1F, 0x1E, 0x70, 0x1F, 0x1F, 0x1F};
    return r;
  }
  FakePc pc;
  // Member order matters: the toolkit is constructed from the fake declared above it, and the
  // reference below is taken from the toolkit.
  Toolkit tk{pc};
  PickList& pick = tk.pick_list();
  PickPosition position;
  std::vector<std::pair<int32_t, PickRole>> asked;
};

TEST_F(PickListTest, KeyTableCopiedOutComesBackByteForByte) {
  // This has to be a copy. Bytes returns a reference to the table's own storage, so a reference
  // here would change with the two Adds and the comparison would prove nothing.
  const PickKeyBytes saved = pick.Keys().Bytes();
  ASSERT_TRUE(pick.Keys().Add(KeyIns, CommandIns));
  ASSERT_TRUE(pick.Keys().Add(KeyDel, CommandDel));
  EXPECT_NE(pick.Keys().Bytes(), saved);
  EXPECT_EQ(pick.Keys().Lookup(KeyIns), CommandIns);
  pick.Keys().SetBytes(saved);
  EXPECT_EQ(pick.Keys().Bytes(), saved);
  EXPECT_EQ(pick.Keys().Lookup(KeyIns), std::nullopt);
  EXPECT_EQ(pick.Keys().Lookup(KeyEnter), CommandByte(PickCommand::Select));
}

TEST_F(PickListTest, KeyTableEntriesAreFourLittleEndianBytes) {
  PickKeyTable table;
  // A live view of the table, which is why the bytes checked after Add show the new entry without
  // another call.
  const PickKeyBytes& b = table.Bytes();
  EXPECT_EQ(b.size(), 112u);
  // The first entry is the toolkit's Up arrow.
  EXPECT_EQ(b[0], 0x00);
  // The key word comes first, low byte before high: 4800h is stored as 00h, 48h. The command
  // follows in the third byte.
  EXPECT_EQ(b[1], 0x48);
  EXPECT_EQ(b[2], CommandByte(PickCommand::LineUp));
  EXPECT_EQ(b[3], 0x00);
  ASSERT_TRUE(table.Add(KeyIns, CommandIns));
  // Appended after the fourteen defaults, at offset 56.
  EXPECT_EQ(b[56], 0x00);
  EXPECT_EQ(b[57], 0x52);
  EXPECT_EQ(b[58], CommandIns);
  EXPECT_EQ(b[60], 0x00) << "the first free entry ends the table";
  EXPECT_EQ(b[61], 0x00);
}

TEST_F(PickListTest, KeyTableBindsEachKeyOnceFillsUpAndClosesGaps) {
  PickKeyTable table;
  // Replacing keeps the entry count at fourteen, and the count of free entries below relies on
  // that.
  EXPECT_TRUE(table.Add(KeyUp, CommandIns));
  EXPECT_EQ(table.Lookup(KeyUp), CommandIns) << "a second binding replaces the first";
  int added = 0;
  // Steps through distinct key words, 9000h, 9100h and so on, until Add refuses one. The refusal
  // is what ends the loop, and it leaves the table full for the checks that follow.
  for (uint16_t key = 0x9000; table.Add(key, 20); key += 0x100) ++added;
  EXPECT_EQ(added, static_cast<int>(PickKeyEntries) - 14);
  EXPECT_FALSE(table.Add(0, 20));
  ASSERT_TRUE(table.Remove(KeyDown));
  EXPECT_EQ(table.Lookup(KeyDown), std::nullopt);
  EXPECT_EQ(table.Lookup(KeyEnd), CommandByte(PickCommand::Last)) << "entries after the gap still found";
  // The removal freed one entry, so the full table can take a key again.
  EXPECT_TRUE(table.Add(KeyDown, 2));
}

TEST_F(PickListTest, BareCharacterEntryMatchesEveryScanCode) {
  PickKeyTable table;
  // The low byte is the character and the high byte the scan code. E00Dh still finds the entry for
  // character 0Dh although its scan code differs from the main Enter key's, while 1E61h, a plain
  // letter, matches nothing.
  EXPECT_EQ(table.Lookup(0xE00D), CommandByte(PickCommand::Select)) << "keypad Enter";
  EXPECT_EQ(table.Lookup(0x011B), CommandByte(PickCommand::Leave));
  EXPECT_EQ(table.Lookup(0x1E61), std::nullopt);
}

TEST_F(PickListTest, EnterSelectsTheHighlightedItemAndEscLeaves) {
  // The highlight stops at the ends instead of wrapping: four Downs in three items still give 3.
  // End then Up gives 2. A letter and the unbound Ins are passed over, so the last case stays on
  // 1. Each script needs a final key that ends the showing.
  const struct {
    std::vector<uint16_t> keys;
    uint8_t command;
    int32_t item;
  } cases[] = {
      {{KeyEnter}, CommandByte(PickCommand::Select), 1},
      {{KeyDown, KeyDown, KeyEnter}, CommandByte(PickCommand::Select), 3},
      {{KeyDown, KeyDown, KeyDown, KeyDown, KeyEnter}, CommandByte(PickCommand::Select), 3},
      {{KeyEnd, KeyUp, KeyEsc}, CommandByte(PickCommand::Leave), 2},
      {{KeyF1}, CommandByte(PickCommand::Help), 1},
      {{0x1E61, KeyIns, KeyEnter}, CommandByte(PickCommand::Select), 1},
  };
  for (const auto& c : cases) {
    position = {};
    for (uint16_t k : c.keys) pc.Key(k);
    const PickOutcome out = pick.Show(Files(3), position);
    EXPECT_EQ(out.status, PickStatus::Ended);
    EXPECT_EQ(out.command, c.command) << c.keys.size();
    EXPECT_EQ(out.item, c.item) << c.keys.size();
    EXPECT_EQ(position.current, c.item);
  }
}

TEST_F(PickListTest, WindowIsNoTallerThanTheItemsNeedAndGoesAwayAfter) {
  const std::vector<uint8_t> before = pc.Page();
  pc.Key(KeyEsc);
  pick.Show(Files(3), position);
  const std::vector<uint8_t>& shown = pc.pages.at(0);
  // A page holds two bytes for each cell, character then attribute, in rows of 80. Column 3, row
  // 16 is at (15 * 80 + 2) * 2 = 2404, with its attribute at 2405. The literal offsets in later
  // tests follow the same sum with 1 already subtracted.
  auto ch = [&](int col, int row) { return shown[static_cast<size_t>(((row - 1) * 80 + col - 1) * 2)]; };
  auto at = [&](int col, int row) { return shown[static_cast<size_t>(((row - 1) * 80 + col - 1) * 2 + 1)]; };
  EXPECT_EQ(ch(3, 16), 0xC9);
  EXPECT_EQ(ch(3, 20), 0xC8) << "three items: frame rows 16 and 20";
  EXPECT_EQ(ch(3, 21), 0xB0);
  EXPECT_EQ(ch(4, 17), 'F');
  EXPECT_EQ(at(4, 17), 0x70) << "item 1 highlighted";
  EXPECT_EQ(at(76, 17), 0x70) << "the bar spans the window";
  EXPECT_EQ(at(4, 18), 0x1F);
  EXPECT_EQ(at(30, 16), 0x1E) << "header in the top frame";
  EXPECT_EQ(pc.Page(), before);
}

TEST_F(PickListTest, OwnerCommandEndsTheShowingAndTheHighlightIsKeptForTheNext) {
  pick.Keys().Add(KeyIns, CommandIns);
  pc.Keys({KeyDown, KeyDown, KeyIns});
  PickOutcome out = pick.Show(Files(5), position);
  EXPECT_EQ(out.command, CommandIns);
  EXPECT_EQ(out.item, 3);
  pc.Key(KeyEnter);
  out = pick.Show(Files(5), position);
  EXPECT_EQ(out.item, 3);
  // Offset for column 4, row 19: item 1 stands in row 17, so item 3 is two rows lower.
  EXPECT_EQ(pc.pages.back()[static_cast<size_t>((18 * 80 + 3) * 2 + 1)], 0x70) << "row 19 lit on showing";
}

TEST_F(PickListTest, HighlightedItemIsAskedForLastInEveryRedraw) {
  pc.Keys({KeyDown, KeyEsc});
  pick.Show(Files(4), position);
  // Four items asked for in each of two draws, the opening one and the one after Down, make eight
  // entries; Esc adds none. The highlighted item therefore sits at indexes 3 and 7.
  ASSERT_EQ(asked.size(), 8u);
  EXPECT_EQ(asked[3], std::make_pair(int32_t{1}, PickRole::Highlighted));
  EXPECT_EQ(asked[7], std::make_pair(int32_t{2}, PickRole::Highlighted));
  for (size_t i : {0u, 1u, 2u, 4u, 5u, 6u}) EXPECT_EQ(asked[i].second, PickRole::Normal);
}

TEST_F(PickListTest, LongListScrollsAndKeepsItsTopRowBetweenShowings) {
  // Rows 16-22 framed: five item rows for twenty items. A page moves the
  // window and the highlight together.
  pc.Keys({KeyPgDn, KeyDown, KeyEsc});
  pick.Show(Files(20), position);
  // PgDn moves both values on by five, from 1 to 6, and Down then moves the highlight alone to 7.
  EXPECT_EQ(position.current, 7);
  EXPECT_EQ(position.first, 6);
  const std::vector<uint8_t>& page = pc.pages.back();
  auto ch = [&](int col, int row) { return page[static_cast<size_t>(((row - 1) * 80 + col - 1) * 2)]; };
  EXPECT_EQ(ch(76, 16), 0x1E) << "items above";
  EXPECT_EQ(ch(76, 22), 0x1F) << "items below";
  // Row 17 shows item 6. Its text starts at column 4, so the digit after FILE falls in column 8.
  EXPECT_EQ(ch(8, 17), '6');

  pc.Keys({KeyEnter});
  pick.Show(Files(20), position);
  EXPECT_EQ(pc.pages.back()[static_cast<size_t>((16 * 80 + 7) * 2)], '6') << "same top row on the next showing";

  pc.Keys({KeyEnd, KeyEsc});
  pick.Show(Files(20), position);
  // The last full window of five rows over twenty items starts at 20 - 5 + 1 = 16.
  EXPECT_EQ(position.first, 16);
  EXPECT_EQ(pc.pages.back()[static_cast<size_t>((21 * 80 + 75) * 2)], 0xCD) << "nothing below: the frame again";
}

TEST_F(PickListTest, HeaderAsWideAsTheFrameKeepsItsLastCharacterWithoutMarks) {
  PickRequest narrow = Files(2);
  narrow.area = Rect{10, 5, 15, 10};
  narrow.header = "ABCD";
  pc.Key(KeyEsc);
  pick.Show(narrow, position);
  // The frame spans columns 10 to 15, leaving 11 to 14 for the header. D lands in column 14, the
  // cell next to the right corner where a scroll mark would go, so an absent mark must not be
  // painted over as plain frame.
  EXPECT_EQ(pc.pages[0][static_cast<size_t>((4 * 80 + 13) * 2)], 'D');
}

TEST_F(PickListTest, PositionOutsideTheItemsStartsOnTheFirst) {
  // The current item comes first, then the top one. Both lie beyond the four items, and both are
  // set back to 1.
  position = {12, 10};
  pc.Key(KeyEnter);
  EXPECT_EQ(pick.Show(Files(4), position).item, 1);
  EXPECT_EQ(position.first, 1);
}

TEST_F(PickListTest, ListWithoutItemsShowsOneBlankRow) {
  pc.Key(KeyEnter);
  const PickOutcome out = pick.Show(Files(0), position);
  EXPECT_EQ(out.command, CommandByte(PickCommand::Select));
  // Select can arrive with item 0, so a caller has to check the item before using it. This differs
  // from the -1 of a list that could not be shown.
  EXPECT_EQ(out.item, 0);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(pc.pages[0][static_cast<size_t>((17 * 80 + 2) * 2)], 0xC8) << "frame rows 16 and 18";
}

TEST_F(PickListTest, CannotShowIsAResultWithoutAWait) {
  PickRequest off = Files(3);
  // Column 81 is one past the screen edge. The window is refused rather than clipped.
  off.area = Rect{3, 16, 81, 22};
  PickOutcome out = pick.Show(off, position);
  EXPECT_EQ(out.status, PickStatus::CannotShow);
  EXPECT_EQ(out.item, -1);
  PickRequest no_source = Files(3);
  no_source.items = nullptr;
  out = pick.Show(no_source, position);
  EXPECT_EQ(out.status, PickStatus::CannotShow);
  EXPECT_EQ(pc.waits, 0);
}

TEST_F(PickListTest, MouseClickHighlightsAndASecondClickSelects) {
  pick.SetMouseOption(PickMouse::KeysAndMouse);
  // Row 19 is the third item row below the frame at 16. The first click moves the highlight there,
  // and the second finds it highlighted already.
  pc.Click(20, 19).Click(20, 19);
  const PickOutcome out = pick.Show(Files(5), position);
  EXPECT_EQ(out.command, CommandByte(PickCommand::Select));
  EXPECT_EQ(out.item, 3);
}

TEST_F(PickListTest, MouseRightButtonLeavesAndClicksBesideTheItemsAreIgnored) {
  pick.SetMouseOption(PickMouse::KeysAndMouse);
  // The first click is left of the frame and the second above it. The right click falls on item 2,
  // yet the result keeps item 1: that button does not move the highlight.
  pc.Click(2, 18).Click(40, 5).Click(40, 18, ButtonRight);
  const PickOutcome out = pick.Show(Files(5), position);
  EXPECT_EQ(out.command, CommandByte(PickCommand::Leave));
  EXPECT_EQ(out.item, 1);
}

TEST_F(PickListTest, ClickOnTheLowerFrameScrollsDown) {
  pick.SetMouseOption(PickMouse::KeysAndMouse);
  position = {5, 1};
  // Rows 17 to 21 show items 1 to 5 with the last one highlighted. A click on frame row 22 acts
  // like Down there, taking the highlight to 6 and the top row to 2.
  pc.Click(40, 22).Key(KeyEsc);
  pick.Show(Files(20), position);
  EXPECT_EQ(position.current, 6);
  EXPECT_EQ(position.first, 2);
}

TEST_F(PickListTest, WithTheMouseOptionOffClicksAreNotRead) {
  EXPECT_EQ(pick.MouseOption(), 0);
  pc.Click(20, 19).Key(KeyEnter);
  EXPECT_EQ(pick.Show(Files(5), position).item, 1);
}

}  // namespace
}  // namespace zv::toolkit
