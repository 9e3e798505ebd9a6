#include <gtest/gtest.h>

#define _XOPEN_SOURCE_EXTENDED 1
#include <ncursesw/curses.h>

#include "platform/frontend/bios_keys.h"
#include "platform/frontend/terminal_colours.h"
#include "platform/frontend/terminal_keys.h"

namespace zv::frontend {
namespace {

TEST(TerminalKeys, ShouldMapTheTerminalsFunctionKeysToBiosCodes) {
  const std::pair<int, uint16_t> table[] = {
      {KEY_UP, 0x4800},   {KEY_DOWN, 0x5000},  {KEY_LEFT, 0x4B00}, {KEY_RIGHT, 0x4D00},
      {KEY_HOME, 0x4700}, {KEY_END, 0x4F00},   {KEY_PPAGE, 0x4900}, {KEY_NPAGE, 0x5100},
      {KEY_IC, 0x5200},   {KEY_DC, 0x5300},    {KEY_F(1), 0x3B00}, {KEY_F(10), 0x4400},
      {KEY_ENTER, 0x1C0D}, {KEY_BACKSPACE, 0x0E08}};
  for (auto [curses, bios] : table) EXPECT_EQ(KeyForCursesKey(curses), bios) << curses;
  EXPECT_EQ(KeyForCursesKey(KEY_F(11)), std::nullopt);
  EXPECT_EQ(KeyForCursesKey(KEY_MOUSE), std::nullopt);
}

TEST(TerminalKeys, ShouldTypeCharactersAsAUsKeyboardWould) {
  EXPECT_EQ(KeyForCharacter(U'\r'), 0x1C0D);
  EXPECT_EQ(KeyForCharacter(U'\t'), 0x0F09);
  EXPECT_EQ(KeyForCharacter(0x1B), 0x011B);
  EXPECT_EQ(KeyForCharacter(0x7F), 0x0E08);
  EXPECT_EQ(KeyForCharacter(0x03), 0x2E03);  // Ctrl-C
  EXPECT_EQ(KeyForCharacter(U'Я'), 0x009F);
  EXPECT_EQ(KeyForCharacter(U'€'), std::nullopt);
  EXPECT_EQ(AltKeyForLetter(U'x'), 0x2D00);
  EXPECT_EQ(AltKeyForLetter(U'1'), std::nullopt);
}

struct StyleCase {
  uint8_t attribute;
  int colours;
  int pairs;
  short foreground;
  short background;
  bool bold;
  bool blink;
};

TEST(TerminalColours, ShouldReorderVgaColoursAndShowBrightAndBlink) {
  const StyleCase table[] = {
      {0x07, 8, 64 + 1, COLOR_WHITE, COLOR_BLACK, false, false},
      {0x1F, 8, 64 + 1, COLOR_WHITE, COLOR_BLUE, true, false},
      {0x1F, 256, 256, COLOR_WHITE + 8, COLOR_BLUE, false, false},
      {0x4E, 256, 256, COLOR_YELLOW + 8, COLOR_RED, false, false},
      {0x06, 8, 64 + 1, COLOR_YELLOW, COLOR_BLACK, false, false},  // brown
      {0x31, 8, 64 + 1, COLOR_BLUE, COLOR_CYAN, false, false},
      {0x8C, 256, 256, COLOR_RED + 8, COLOR_BLACK, false, true},
      {0xF0, 16, 64, COLOR_BLACK, COLOR_WHITE, false, true},  // 16 colours but too few pairs
      {0x5A, 16, 64, COLOR_GREEN, COLOR_MAGENTA, true, false},
  };
  for (const auto& c : table) {
    const CellStyle style = StyleForAttribute(c.attribute, c.colours, c.pairs);
    EXPECT_EQ(style.foreground, c.foreground) << std::hex << int{c.attribute};
    EXPECT_EQ(style.background, c.background) << std::hex << int{c.attribute};
    EXPECT_EQ(style.bold, c.bold) << std::hex << int{c.attribute};
    EXPECT_EQ(style.blink, c.blink) << std::hex << int{c.attribute};
    EXPECT_GT(style.pair, 0);
    EXPECT_LT(style.pair, c.colours >= 16 && c.pairs > 128 ? 129 : 65);
  }
}

// Every attribute must land in a pair of its own (blink aside), or two
// colour combinations would overwrite each other's pair.
TEST(TerminalColours, ShouldGiveEachColourCombinationItsOwnPair) {
  for (int colours : {8, 256}) {
    std::map<short, int> owner;
    for (int attribute = 0; attribute < 0x80; ++attribute) {
      const CellStyle style = StyleForAttribute(static_cast<uint8_t>(attribute), colours, 256);
      const int combination = style.foreground * 16 + style.background;
      auto [it, fresh] = owner.emplace(style.pair, combination);
      EXPECT_TRUE(fresh || it->second == combination) << colours << " colours, attribute " << attribute;
    }
  }
}

// On a terminal without colours, what the user must find stays apart from
// what surrounds it: the highlighted menu item in the menu's reverse bar,
// the focused button beside the others.
TEST(TerminalColours, ShouldShowWhatIsHighlightedApartWithoutColours) {
  const struct {
    uint8_t attribute;
    bool reverse;
    bool bold;
  } table[] = {
      {0x70, true, false},   // a menu item: black on grey
      {0x20, false, false},  // the highlighted item: black on green
      {0x78, true, true},    // a button: dark grey on grey
      {0x7F, false, true},   // the focused button: white on grey
      {0x4E, false, true},   // a dialog: yellow on red
      {0x07, false, false},
  };
  for (const auto& row : table) {
    const MonochromeStyle style = MonochromeForAttribute(row.attribute);
    EXPECT_EQ(style.reverse, row.reverse) << std::hex << int{row.attribute};
    EXPECT_EQ(style.bold, row.bold) << std::hex << int{row.attribute};
  }
  EXPECT_TRUE(MonochromeForAttribute(0x8C).blink);
}

}  // namespace
}  // namespace zv::frontend
