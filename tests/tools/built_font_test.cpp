// The fonts the build made from the build machine's console fonts: the
// program's, and its way into a new machine folder; the adapter's own, built
// into the virtual VGA.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "launcher/launcher_fixture.h"
#include "make_font/psf_font.h"
#include "make_font/source_file.h"
#include "platform/charset/cp437.h"
#include "platform/pc/vga_font.h"
#include "tools/psf_fixture.h"

namespace zv::tools_test {
namespace {

namespace fs = std::filesystem;
using launcher_test::ReadFile;
using launcher_test::ScratchFolder;

TEST(BuiltFont, ShouldDrawCyrillicAtItsCodePage866PositionsWhenTheBuildFoundASourceFont) {
  if (!ZV_FONT_BUILT) {
    EXPECT_FALSE(fs::exists(ZV_FONT_FILE)) << "no source font, yet a font lies beside the program";
    GTEST_SKIP() << "no console font with Cyrillic on this build machine";
  }
  const std::string font = ReadFile(ZV_FONT_FILE);
  ASSERT_EQ(font.size(), 4096u);
  EXPECT_EQ(GlyphAt(font, 0x20), Rows{});
  EXPECT_NE(GlyphAt(font, 0x86), GlyphAt(font, 0x20));
  // Every Russian letter, capital and small, has a shape of its own: a
  // table shifted by one or folded onto Latin letters would repeat some.
  std::set<Rows> letters;
  for (unsigned code = 0x80; code <= 0xAF; ++code) letters.insert(GlyphAt(font, static_cast<uint8_t>(code)));
  for (unsigned code = 0xE0; code <= 0xF1; ++code) letters.insert(GlyphAt(font, static_cast<uint8_t>(code)));
  EXPECT_EQ(letters.size(), 0x30u + 0x12u);
  // The lines of a double frame meet: ═ runs through the whole cell.
  for (const uint8_t code : {0xCD, 0xC4}) {
    bool row_full = false;
    for (const uint8_t row : GlyphAt(font, code)) row_full = row_full || row == 0xFF;
    EXPECT_TRUE(row_full) << std::hex << int{code} << "h";
  }
}

TEST(BuiltFont, ShouldGoIntoANewMachineFolderAsVi98Fnt) {
  ScratchFolder scratch;
  const fs::path folder = scratch / "machine";
  const launcher_test::RunOutcome outcome =
      launcher_test::RunZelvanic({"--new-machine", folder.string()}, scratch / "data");
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  const fs::path copied = folder / "c" / "ZV" / "VI98.FNT";
  if (!ZV_FONT_BUILT) {
    EXPECT_FALSE(fs::exists(copied));
    GTEST_SKIP() << "no console font with Cyrillic on this build machine";
  }
  ASSERT_TRUE(fs::exists(copied));
  EXPECT_EQ(fs::file_size(copied), 4096u);
  EXPECT_EQ(ReadFile(copied), ReadFile(ZV_FONT_FILE));
}

// Every character of code page 437 the source font has is drawn with the
// source's own glyph; the rest are the tool's stand-ins (the build says
// which), so nothing of the adapter's font is drawn by hand.
TEST(BuiltVgaFont, ShouldDrawEachCharacterOfCodePage437WithTheSourceFontsGlyph) {
  const auto source = make_font::ParsePsfFont(make_font::ReadSourceFile(ZV_VGA_FONT_SOURCE), "source");
  const std::array<uint8_t, 4096> built = pc::BuiltInFont();
  const std::string font(built.begin(), built.end());
  size_t from_source = 0;
  for (unsigned code = 0x01; code <= 0xFE; ++code) {
    const make_font::Glyph* glyph = source.Find(charset::Cp437Glyphs[static_cast<uint8_t>(code)]);
    if (glyph == nullptr) continue;
    ++from_source;
    EXPECT_EQ(GlyphAt(font, static_cast<uint8_t>(code)), *glyph) << std::hex << code << "h";
  }
  EXPECT_GE(from_source, 0xFEu - 8) << "a source font for the adapter lacks no more than a few characters";
  // Lower case, box drawing, and the signs only code page 437 has: these
  // are the source's whatever it lacks otherwise.
  for (const char32_t c : {U'a', U'g', U'z', U'╔', U'╬', U'▒', U'☺', U'Ç', U'ü', U'ß', U'≡', U'√', U'∞'}) {
    EXPECT_NE(source.Find(c), nullptr) << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace zv::tools_test
