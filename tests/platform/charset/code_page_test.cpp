/*
 * Checks the tables that turn bytes of code pages 437 and 866 into Unicode, and the way back for
 * 866. Spot checks compare chosen bytes with their exact glyphs, and a sweep over each table looks
 * for repeated or unprintable entries. The two complement each other: a sweep cannot notice two
 * swapped glyphs, and spot checks leave gaps between the chosen bytes. Both take a Glyph as their
 * parameter, though the sweep uses just its table and page name.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <set>

#include "platform/charset/cp437.h"
#include "platform/charset/cp866.h"

namespace zv::charset {
namespace {


// One test parameter: a byte of a page and the character it must show as. The table is pointed to,
// not copied.
struct Glyph {
  const char* page;
  const GlyphTable* glyphs;
  uint8_t byte;
  char32_t expected;
};

// GoogleTest finds this function through the argument's namespace and uses it to print the
// parameter, for example "866 9Fh". The longest text in the buffer is two digits, the h and the
// closing zero.
void PrintTo(const Glyph& glyph, std::ostream* out) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", glyph.byte);
  *out << glyph.page << " " << text;
}

class CodePageGlyphs : public testing::TestWithParam<Glyph> {};

TEST_P(CodePageGlyphs, ShouldShowByteAsItsGlyph) {
  EXPECT_EQ((*GetParam().glyphs)[GetParam().byte], GetParam().expected);
}

Glyph In866(uint8_t byte, char32_t expected) { return {"866", &Cp866Glyphs, byte, expected}; }
Glyph In437(uint8_t byte, char32_t expected) { return {"437", &Cp437Glyphs, byte, expected}; }

// The bytes sit mostly at the ends of runs, where a shifted table shows first. Lower-case Cyrillic
// is split by the box drawing characters: it stops at 0xAF and goes on at 0xE0.
INSTANTIATE_TEST_SUITE_P(SpotChecks866, CodePageGlyphs,
                         testing::Values(In866(0x00, U' '), In866(0x01, U'☺'), In866(0x0F, U'☼'),
                                         In866(0x10, U'►'), In866(0x1F, U'▼'), In866(0x20, U' '),
                                         In866(0x41, U'A'), In866(0x7E, U'~'), In866(0x7F, U'⌂'),
                                         In866(0x80, U'А'), In866(0x8F, U'П'), In866(0x9F, U'Я'),
                                         In866(0xA0, U'а'), In866(0xAF, U'п'), In866(0xB0, U'░'),
                                         In866(0xB3, U'│'), In866(0xC4, U'─'), In866(0xC9, U'╔'),
                                         In866(0xCD, U'═'), In866(0xDB, U'█'), In866(0xDF, U'▀'),
                                         In866(0xE0, U'р'), In866(0xEF, U'я'), In866(0xF0, U'Ё'),
                                         In866(0xF1, U'ё'), In866(0xF8, U'°'), In866(0xF9, U'∙'),
                                         In866(0xFA, U'·'), In866(0xFB, U'√'), In866(0xFC, U'№'),
                                         In866(0xFD, U'¤'), In866(0xFE, U'■'), In866(0xFF, U'\u00A0')));

INSTANTIATE_TEST_SUITE_P(SpotChecks437, CodePageGlyphs,
                         testing::Values(In437(0x00, U' '), In437(0x01, U'☺'), In437(0x10, U'►'),
                                         In437(0x61, U'a'), In437(0x7F, U'⌂'), In437(0x80, U'Ç'),
                                         In437(0x81, U'ü'), In437(0x8F, U'Å'), In437(0x9B, U'¢'),
                                         In437(0x9E, U'₧'), In437(0x9F, U'ƒ'), In437(0xA0, U'á'),
                                         In437(0xA9, U'⌐'), In437(0xAF, U'»'), In437(0xB0, U'░'),
                                         In437(0xC9, U'╔'), In437(0xDF, U'▀'), In437(0xE0, U'α'),
                                         In437(0xE1, U'ß'), In437(0xE6, U'µ'), In437(0xEF, U'∩'),
                                         In437(0xF0, U'≡'), In437(0xFB, U'√'), In437(0xFC, U'ⁿ'),
                                         In437(0xFD, U'²'), In437(0xFE, U'■'), In437(0xFF, U'\u00A0')));

// A slip in a 256-entry table usually repeats a neighbour or leaves a
// control character behind; both show up here.
class EveryCodePage : public testing::TestWithParam<Glyph> {};

TEST_P(EveryCodePage, ShouldGiveEveryByteFromOneOnItsOwnPrintableGlyph) {
  std::set<char32_t> seen;
  // Byte 0 is left out because it shows as a space, as 0x20 does, and would count as a repeat. The
  // counter is wider than a byte; a uint8_t would wrap from 0xFF to 0 and the loop would not end.
  for (unsigned byte = 0x01; byte <= 0xFF; ++byte) {
    const char32_t glyph = (*GetParam().glyphs)[byte];
    EXPECT_GE(glyph, U' ') << std::hex << byte;
    // Shuts out 0x7F to 0x9F, the delete and C1 control codes. The no-break space at byte 0xFF is
    // U+00A0 and just passes.
    EXPECT_TRUE(glyph < 0x7F || glyph >= 0xA0) << std::hex << byte;
    EXPECT_TRUE(seen.insert(glyph).second) << "repeated glyph at " << std::hex << byte;
  }
}

// The zeros are placeholders, since this test walks the whole table. The page name gives the test
// names Cp866 and Cp437.
INSTANTIATE_TEST_SUITE_P(Pages, EveryCodePage, testing::Values(In866(0, 0), In437(0, 0)),
                         [](const auto& info) { return std::string("Cp") + info.param.page; });

// Takes the upper half there and back. The reverse lookup has no answer for ASCII, so 'A' gives
// nullopt just like the euro sign, which the page lacks; a caller has to deal with ASCII itself.
TEST(Cp866, ShouldFindTheByteOfEveryGlyphAboveAscii) {
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    EXPECT_EQ(UnicodeToCp866(Cp866Glyphs[static_cast<uint8_t>(byte)]), byte);
  }
  EXPECT_EQ(UnicodeToCp866(U'A'), std::nullopt);
  EXPECT_EQ(UnicodeToCp866(U'€'), std::nullopt);
}

}  // namespace
}  // namespace zv::charset
