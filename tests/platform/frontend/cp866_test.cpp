/*
 * Checks the conversion between code page 866 bytes and Unicode in both directions. Chosen bytes
 * are compared with glyphs written out by hand, then a sweep over the table looks for repeats and
 * control characters, and the upper half is taken to Unicode and back.
 */
#include "platform/frontend/cp866.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <set>

namespace zv::frontend {
namespace {

struct Glyph {
  uint8_t byte;
  char32_t expected;
};

// GoogleTest finds this by its name and argument type and uses it to show the parameter: byte 0Fh
// prints as 0Fh, not as a dump of the struct.
void PrintTo(const Glyph& glyph, std::ostream* out) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", glyph.byte);
  *out << text;
}

class Cp866Glyphs : public testing::TestWithParam<Glyph> {};

TEST_P(Cp866Glyphs, ShouldShowByteAsItsGlyph) {
  EXPECT_EQ(Cp866ToUnicode(GetParam().byte), GetParam().expected) << std::hex << int{GetParam().byte};
}

INSTANTIATE_TEST_SUITE_P(SpotChecks, Cp866Glyphs,
                         testing::Values(Glyph{0x00, U' '}, Glyph{0x01, U'☺'}, Glyph{0x0F, U'☼'},
                                         Glyph{0x10, U'►'}, Glyph{0x1F, U'▼'}, Glyph{0x20, U' '},
                                         Glyph{0x41, U'A'}, Glyph{0x7E, U'~'}, Glyph{0x7F, U'⌂'},
                                         Glyph{0x80, U'А'}, Glyph{0x8F, U'П'}, Glyph{0x9F, U'Я'},
                                         Glyph{0xA0, U'а'}, Glyph{0xAF, U'п'}, Glyph{0xB0, U'░'},
                                         Glyph{0xB3, U'│'}, Glyph{0xC4, U'─'}, Glyph{0xC9, U'╔'},
                                         Glyph{0xCD, U'═'}, Glyph{0xDB, U'█'}, Glyph{0xDF, U'▀'},
                                         Glyph{0xE0, U'р'}, Glyph{0xEF, U'я'}, Glyph{0xF0, U'Ё'},
                                         Glyph{0xF1, U'ё'}, Glyph{0xF8, U'°'}, Glyph{0xF9, U'∙'},
                                         Glyph{0xFA, U'·'}, Glyph{0xFB, U'√'}, Glyph{0xFC, U'№'},
                                         Glyph{0xFD, U'¤'}, Glyph{0xFE, U'■'}, Glyph{0xFF, U'\u00A0'}));

// A slip in a 256-entry table usually repeats a neighbour or leaves a
// control character behind; both show up here.
TEST(Cp866, ShouldGiveEveryByteFromOneOnItsOwnPrintableGlyph) {
  // The sweep starts at 01h because 00h and 20h both show as a space and would count as a repeat.
  std::set<char32_t> seen;
  for (unsigned byte = 0x01; byte <= 0xFF; ++byte) {
    const char32_t glyph = Cp866ToUnicode(static_cast<uint8_t>(byte));
    EXPECT_GE(glyph, U' ') << std::hex << byte;
    // Shuts out 7Fh to 9Fh, the delete and upper control characters. Byte FFh passes just at the
    // edge, as U+00A0.
    EXPECT_TRUE(glyph < 0x7F || glyph >= 0xA0) << std::hex << byte;
    EXPECT_TRUE(seen.insert(glyph).second) << "repeated glyph at " << std::hex << byte;
  }
}

TEST(Cp866, ShouldFindTheByteOfEveryGlyphAboveAscii) {
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    EXPECT_EQ(UnicodeToCp866(Cp866ToUnicode(static_cast<uint8_t>(byte))), byte);
  }
  // The way back covers only glyphs above ASCII, so a plain letter finds no byte, and neither does
  // a character the code page lacks.
  EXPECT_EQ(UnicodeToCp866(U'A'), std::nullopt);
  EXPECT_EQ(UnicodeToCp866(U'€'), std::nullopt);
}

}  // namespace
}  // namespace zv::frontend
