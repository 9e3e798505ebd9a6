/*
 * Checks the text helpers for hexadecimal and decimal numbers, padding, centring and path
 * splitting by comparing results with literal strings. The padding helpers and Center treat the
 * width as a minimum and do not shorten text that is too long.
 */
#include <gtest/gtest.h>

#include "platform/toolkit/text_strings.h"

namespace zv::toolkit {
namespace {

TEST(TextStringsTest, HexWordGivesFourUpperCaseDigits) {
  EXPECT_EQ(HexWord(0xF000), "F000");
  EXPECT_EQ(HexWord(0xec59), "EC59");
  EXPECT_EQ(HexWord(0x000A), "000A");
  EXPECT_EQ(HexByte(0x0F), "0F");
}

TEST(TextStringsTest, PaddingLeavesWideTextAlone) {
  // Eleven characters in a width of 14 get three blanks.
  EXPECT_EQ(PadRight(" Esc - exit", 14), " Esc - exit   ");
  EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
  EXPECT_EQ(LeftPad("640", 5), "  640");
  EXPECT_EQ(LeftPad("123456", 5), "123456");
  EXPECT_EQ(PadRight("", 0), "");
}

// Into a line kept from one use to the next: what it holds stays in front,
// the field is padded alone.
TEST(TextStringsTest, AppendPadRightPadsTheFieldAfterWhatTheLineHolds) {
  std::string line = " ";
  AppendPadRight(line, "C:\\A.COM", 10);
  // The name has 8 characters and gets two blanks to reach 10; the leading blank is not counted.
  EXPECT_EQ(line, " C:\\A.COM  ");
  line.assign(1, ' ');
  AppendPadRight(line, "C:\\LONGER.COM", 5, '.');
  EXPECT_EQ(line, " C:\\LONGER.COM");
  // A negative width with empty text adds nothing.
  AppendPadRight(line, "", -3);
  EXPECT_EQ(line, " C:\\LONGER.COM");
  AppendPadRight(line, "x", 3, '.');
  EXPECT_EQ(line, " C:\\LONGER.COMx..");
}

TEST(TextStringsTest, CenterPutsTheOddBlankOnTheRight) {
  // Three spare blanks split into one on the left and two on the right.
  EXPECT_EQ(Center("ab", 5), " ab  ");
  EXPECT_EQ(Center("ab", 6), "  ab  ");
  EXPECT_EQ(Center("", 3), "   ");
  EXPECT_EQ(Center("toolong", 4), "toolong");
  EXPECT_EQ(Center("exact", 5), "exact");
}

TEST(TextStringsTest, JustPathNameKeepsTheLastBackslashOrColon) {
  const struct {
    const char* path;
    const char* dir;
  } cases[] = {
      {"C:\\ZV\\ZV.EXE", "C:\\ZV\\"}, {"C:\\ZV.EXE", "C:\\"}, {"A:X.COM", "A:"},
      {"ZV.EXE", ""},                 {"C:\\A\\B\\", "C:\\A\\B\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(JustPathName(c.path), c.dir) << c.path;
}

TEST(TextStringsTest, DecimalTextHasNoBlanks) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-42), "-42");
  // Written as a subtraction because 2147483648 does not fit a 32-bit int. The smallest value has
  // no positive counterpart, so a conversion that simply negates would overflow.
  EXPECT_EQ(LongToText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(CharStr('\xC4', 3), "\xC4\xC4\xC4");
}

}  // namespace
}  // namespace zv::toolkit
