// zv_make_font on fonts made here, run the way the build runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "launcher/launcher_fixture.h"
#include "platform/charset/cp437.h"
#include "tools/psf_fixture.h"

namespace zv::tools_test {
namespace {

namespace fs = std::filesystem;
using launcher_test::ReadFile;
using launcher_test::ScratchFolder;

// All sixteen rows zero, so no pixel is lit.
constexpr Rows Blank = {};

// One way of packing the same glyphs. The label also becomes part of the test's name, so it may
// hold only letters, digits and underscores.
struct SourceCase {
  std::string label;
  Format format;
  bool gzipped;
  // Unlisted glyphs before the test's own, so that those lie where only a
  // reader that knows the font's size finds them.
  size_t unlisted_glyphs = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const SourceCase& source, std::ostream* out) { *out << source.label; }

// The code is widened to int for the message, since a uint8_t would be streamed as a character and
// not as a number.
void ExpectGlyphs(const std::string& made, std::initializer_list<std::pair<uint8_t, Rows>> expected) {
  for (const auto& [code, rows] : expected) EXPECT_EQ(GlyphAt(made, code), rows) << std::hex << int{code} << "h";
}

class EveryPsfFlavour : public testing::TestWithParam<SourceCase> {};

// Runs the tool on one font in each packing and expects the same 4096 bytes of glyphs, 16 for each
// of the 256 codes. Because the filler stands last and lists the whole code page, the test also
// shows that the first glyph listing a character wins.
TEST_P(EveryPsfFlavour, ShouldPutEachGlyphAtItsCodePage866Position) {
  ScratchFolder scratch;
  // The sequence glyph comes before Ж's own and mentions Ж: only the glyph
  // listing Ж on its own may draw 86h. The filler also lists Ж and A, later.
  std::vector<TestGlyph> glyphs(GetParam().unlisted_glyphs);
  // Glyph 3 lists both Latin A and Cyrillic А, so 41h and 80h must come out alike. The characters
  // at 87h and EFh are listed by the filler alone and so show Pattern(99).
  glyphs.insert(glyphs.end(), {
                                  {Pattern(1), U"", U"Ж\u0301"},
                                  {Blank, U" \u00A0"},
                                  {Pattern(2), U"Ж"},
                                  {Pattern(3), U"AА"},
                                  {Pattern(4), U"╔"},
                                  {Pattern(5), U"☺"},
                                  Filler(U""),
                              });
  const std::string font = MakePsf(GetParam().format, glyphs);
  const fs::path source =
      scratch.Write(GetParam().gzipped ? "font.psf.gz" : "font.psf", GetParam().gzipped ? Gzip(font) : font);
  const fs::path output = scratch / "vi98.fnt";

  const ToolOutcome outcome = RunMakeFont({source.string(), output.string()}, scratch.path());
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "") << "nothing was missing, so nothing is reported";
  const std::string made = ReadFile(output);
  ASSERT_EQ(made.size(), 4096u);
  ExpectGlyphs(made, {{0x86, Pattern(2)},
                     {0x41, Pattern(3)},
                     {0x80, Pattern(3)},
                     {0xC9, Pattern(4)},
                     {0x01, Pattern(5)},
                     {0x00, Blank},
                     {0x20, Blank},
                     {0xFF, Blank},
                     {0x87, Pattern(99)},
                     {0xEF, Pattern(99)}});
  // A finished run must leave only the font itself, with no partial file beside it.
  EXPECT_FALSE(fs::exists(scratch / "vi98.fnt.part"));
}

// In the last case 260 unlisted glyphs push the test's own seven to places 260 to 266. A reader
// that assumed 256 glyphs would take the wrong bytes for the Unicode table and miss them.
INSTANTIATE_TEST_SUITE_P(Sources, EveryPsfFlavour,
                         testing::Values(SourceCase{"Psf2", Format::Psf2, false},
                                         SourceCase{"Psf2Gzipped", Format::Psf2, true},
                                         SourceCase{"Psf1", Format::Psf1, false},
                                         SourceCase{"Psf1With512GlyphsGzipped", Format::Psf1With512, true, 260}),
                         [](const auto& info) { return info.param.label; });

// The same placing for code page 437, where 80h is Ç and not Cyrillic А as in code page 866.
// Leaving å out of the filler makes it the one missing character, which the tool must both replace
// and report.
TEST(MakeFont, ShouldPutEachGlyphAtItsCodePage437PositionForTheAdapter) {
  ScratchFolder scratch;
  // Cyrillic А shares a glyph with A, as in real fonts: in code page 437
  // only A's position gets it. å is missing and drawn like a.
  const std::string font = MakePsf(Format::Psf2, {
                                                     {Blank, U" \u00A0"},
                                                     {Pattern(1), U"Ç"},
                                                     {Pattern(2), U"α"},
                                                     {Pattern(3), U"AА"},
                                                     {Pattern(4), U"a"},
                                                     {Pattern(5), U"╔"},
                                                     {Pattern(6), U"Ж"},
                                                     Filler(U"å", &charset::Cp437Glyphs),
                                                 });
  const fs::path source = scratch.Write("font.psf", font);
  const fs::path output = scratch / "vga.fnt";

  const ToolOutcome outcome = RunMakeFont({"--code-page", "437", source.string(), output.string()}, scratch.path());
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  // The report gives the code, the character and its code point, and names the source without its
  // folder.
  EXPECT_NE(outcome.err.find("1 of the characters of code page 437 are not in font.psf. "
                             "Drawn like a similar character: 86h å U+00E5."),
            std::string::npos)
      << outcome.err;
  const std::string made = ReadFile(output);
  ASSERT_EQ(made.size(), 4096u);
  // 61h and 86h share Pattern(4) because å falls back to a. E1h is drawn by the filler alone.
  ExpectGlyphs(made, {{0x80, Pattern(1)},
                     {0xE0, Pattern(2)},
                     {0x41, Pattern(3)},
                     {0x61, Pattern(4)},
                     {0x86, Pattern(4)},
                     {0xC9, Pattern(5)},
                     {0x00, Blank},
                     {0xFF, Blank},
                     {0xE1, Pattern(99)}});
  // Looks at all 256 positions, so Ж would be found wherever it had been put by mistake.
  for (size_t code = 0; code < 256; ++code) {
    EXPECT_NE(GlyphAt(made, static_cast<uint8_t>(code)), Pattern(6)) << "Ж has no place in code page 437";
  }
}

// Leaves four characters out of the filler to reach the three outcomes: a similar glyph, the empty
// box and a blank. All four count as missing in the report, even the no-break space, whose blank
// look is right.
TEST(MakeFont, ShouldDrawMissingCharactersLikeSimilarOnesOrAsAnEmptyBoxAndSayHowMany) {
  ScratchFolder scratch;
  // Lacks ►, which it has as ▶; ☺ and ☻, which have no stand-in it has; and
  // the no-break space, which must stay blank.
  const std::string font = MakePsf(Format::Psf2, {
                                                     {Blank, U" "},
                                                     {Pattern(1), U"▶"},
                                                     Filler(U"►☺☻\u00A0"),
                                                 });
  const fs::path source = scratch.Write("font.psf", font);
  const fs::path output = scratch / "vi98.fnt";

  const ToolOutcome outcome = RunMakeFont({source.string(), output.string()}, scratch.path());
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  for (const std::string said : {"4 of the characters", "10h ► U+25BA", "01h ☺ U+263A", "02h ☻ U+263B", "FFh"}) {
    EXPECT_NE(outcome.err.find(said), std::string::npos) << said << " in: " << outcome.err;
  }
  const std::string made = ReadFile(output);
  ASSERT_EQ(made.size(), 4096u);
  EXPECT_EQ(GlyphAt(made, 0x10), Pattern(1));
  EXPECT_EQ(GlyphAt(made, 0xFF), Blank);
  const Rows box = GlyphAt(made, 0x01);
  EXPECT_NE(box, Blank);
  EXPECT_NE(box, Pattern(99));
  EXPECT_EQ(GlyphAt(made, 0x02), box);
}

// Each row spoils a font in one way and expects exit code 1, a message naming the source file, and
// no output file.
TEST(MakeFont, ShouldRefuseWhatItCannotUseAndLeaveNoFontBehind) {
  ScratchFolder scratch;
  const std::string good = MakePsf(Format::Psf2, {{Pattern(1), U"Ж"}, Filler(U"")});
  const std::string good_psf1 = MakePsf(Format::Psf1, {{Pattern(1), U"Ж"}, Filler(U"")});
  // Takes the font by value, so the good fonts stay whole for the rows that follow.
  const auto patched = [](std::string font, size_t at, char value) {
    font[at] = value;
    return font;
  };
  const std::string gzipped = Gzip(good);
  // The patched offsets are header fields. In PSF2, byte 12 holds the flags, 24 the height and 28
  // the width, each the low byte of a little-endian number; in PSF1, byte 3 is the height. The cut
  // at 32 + 16 + 5 keeps the header, the first glyph and five rows of the second. Dropping the
  // last byte removes the end mark of glyph 1, counted from 0. The inserted C3h opens a two-byte
  // UTF-8 character that the next byte does not continue.
  const struct {
    std::string label;
    std::string bytes;
    std::string says;
    // Rows that give only three values run with code page 866.
    std::string code_page = "866";
  } table[] = {
      {"text", "not a font at all", "not a PSF console font"},
      {"psf1_8x14", patched(good_psf1, 3, 14), "8 x 14"},
      {"psf2_9x16", patched(good, 28, 9), "9 x 16"},
      {"psf2_8x32", patched(good, 24, 32), "8 x 32"},
      {"no_table", patched(good, 12, 0), "no Unicode table"},
      {"cut_in_glyphs", good.substr(0, 32 + 16 + 5), "ends inside its glyphs"},
      {"cut_in_table", good.substr(0, good.size() - 1), "Unicode table ends early at glyph 1"},
      {"bad_utf8", MakePsf(Format::Psf2, {Filler(U"")}).insert(32 + 16, "\xC3"), "malformed UTF-8"},
      {"latin_only", MakePsf(Format::Psf2, {{Pattern(1), U" AB"}}), "of the 256 characters of code page 866"},
      {"cut_gzip", gzipped.substr(0, gzipped.size() / 2), "compressed data ends early"},
      {"cyrillic_for_the_adapter", good, "of the 256 characters of code page 437; choose a font with the IBM PC's",
       "437"},
  };
  for (const auto& row : table) {
    // Names taken from the label keep the rows apart, so one row's output cannot be mistaken for
    // another's.
    const fs::path source = scratch.Write(row.label + ".psf", row.bytes);
    const fs::path output = scratch / (row.label + ".fnt");
    const ToolOutcome outcome =
        RunMakeFont({"--code-page", row.code_page, source.string(), output.string()}, scratch.path());
    EXPECT_EQ(outcome.exit_code, 1) << row.label;
    EXPECT_NE(outcome.err.find(row.label + ".psf: "), std::string::npos) << row.label << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(row.says), std::string::npos) << row.label << ": " << outcome.err;
    EXPECT_FALSE(fs::exists(output)) << row.label;
  }
}

TEST(MakeFont, ShouldRefuseAMissingSourceAnUnwritableOutputAndABadCommandLine) {
  ScratchFolder scratch;
  // A font with every character of code page 866, so no refusal below can come from its contents.
  const fs::path good = scratch.Write("good.psf", MakePsf(Format::Psf2, {Filler(U"")}));
  // Exit code 1 stands for a file that cannot be opened or written, 2 for a command line the tool
  // does not accept. In the last row the option takes two arguments and leaves only one path where
  // two are needed.
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string says;
  } table[] = {
      {{(scratch / "none.psf.gz").string(), (scratch / "out.fnt").string()}, 1, "none.psf.gz: cannot open"},
      {{good.string(), (scratch / "no" / "such" / "folder.fnt").string()}, 1, "folder.fnt: cannot write"},
      {{good.string()}, 2, "usage: zv_make_font [--code-page 866|437] SOURCE"},
      {{}, 2, "usage: zv_make_font"},
      {{"--code-page", "850", good.string(), (scratch / "out.fnt").string()}, 2, "usage: zv_make_font"},
      {{"--code-page", "437", good.string()}, 2, "usage: zv_make_font"},
  };
  for (const auto& row : table) {
    const ToolOutcome outcome = RunMakeFont(row.args, scratch.path());
    EXPECT_EQ(outcome.exit_code, row.exit_code) << testing::PrintToString(row.args);
    EXPECT_NE(outcome.err.find(row.says), std::string::npos) << outcome.err;
  }
  // Several rows name this same output, and none of them may create it, so one check after the
  // loop covers them all.
  EXPECT_FALSE(fs::exists(scratch / "out.fnt"));
}

}  // namespace
}  // namespace zv::tools_test
