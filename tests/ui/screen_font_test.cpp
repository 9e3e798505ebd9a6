/*
 * Checks saving, loading and restoring the text-mode font against a simulated machine whose
 * adapter already holds a font unlike the program's. The tests write font files into the machine's
 * home directory, call the font routines on the program, and compare the adapter's 4096 bytes
 * afterwards. The saved copy in the program links the steps: saving fills it, restoring uses it
 * and empties it, and without it a restore does nothing. The parameterised tests at the end repeat
 * this through the routes that end the program.
 */
#include "ui/screen_font.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "lowlevel/platform.h"
#include "platform/pc/vga_font.h"
#include "run/exit_routines.h"
#include "support/test_machine.h"

namespace zv::ui {
namespace {

using testing::TestMachine;
using testing::TestRun;
using testing::WriteFileBytes;

using Font = std::array<uint8_t, FontBytes>;

// Adding i / 256 keeps the blocks of 256 bytes apart, because i * 13 alone repeats after each of
// them. With seed 1, byte 0 is 1 and byte 256 is 3328 + 1 + 1, which is 2 modulo 256. Two
// different seeds give fonts that differ at every byte.
Font Glyphs(uint8_t seed) {
  Font font{};
  for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>(i * 13 + i / 256 + seed);
  return font;
}

Font Current(TestRun& run) {
  Font font{};
  std::span<const uint8_t> shown = run.pc().vga().CurrentFont();
  std::copy(shown.begin(), shown.end(), font.begin());
  return font;
}

// The machine starts with a font of DOS's own in the adapter (a national
// character set, say), which is what the program must give back.
class ScreenFont : public ::testing::Test {
 protected:
  ScreenFont() {
    run.emplace(machine);
    program().HomeDir = "C:\\ZV\\";
    // 256 glyphs of 16 bytes cover the whole 4096-byte font, so nothing of an earlier font can
    // remain in a comparison.
    run->pc().vga().LoadGlyphs(dos_font, 0, 256, 16, 0);
  }

  Program& program() { return run->program(); }

  const Font dos_font = Glyphs(1);
  const Font program_font = Glyphs(77);
  TestMachine machine;
  // Built from machine, so it is declared after it and destroyed before it.
  std::optional<TestRun> run;
};

TEST_F(ScreenFont, ShouldSaveTheAdaptersFontAndGiveTheTextModeItsAddressingBack) {
  SaveScreenFont(program());
  ASSERT_TRUE(program().SavedFont.has_value());
  EXPECT_EQ(*program().SavedFont, dos_font);

  pc::Vga& vga = run->pc().vga();
  // VGA glyphs lie in plane 2, out of reach of normal text addressing. These are text mode's own
  // values: writes to planes 0 and 1, odd/even addressing, the window at B8000h and reads from
  // plane 0. Left otherwise, later character output would go astray.
  EXPECT_EQ(vga.Sequencer(0x02), 0x03);
  EXPECT_EQ(vga.Sequencer(0x04), 0x03);
  EXPECT_EQ(vga.Graphics(0x05), 0x10);
  EXPECT_EQ(vga.Graphics(0x06), 0x0E);
  EXPECT_EQ(vga.Graphics(0x04), 0x00);
  EXPECT_EQ(Current(*run), dos_font) << "saving changes nothing on the screen";
}

TEST_F(ScreenFont, ShouldLoadTheFirst4096BytesOfAFontFile) {
  const std::vector<uint8_t> whole(program_font.begin(), program_font.end());
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  std::vector<uint8_t> longer = whole;
  longer.insert(longer.end(), 900, 0xEE);
  const std::vector<uint8_t> shorter(whole.begin(), whole.begin() + 100);
  // The shorter file comes last, over a full font, so rows left from the case before would show
  // up.
  for (const Case& c : {Case{"exact", whole}, Case{"longer", longer}, Case{"shorter", shorter}}) {
    WriteFileBytes(machine.Home("VI98.FNT"), c.file);
    // The lower-case name must find the file written in upper case, as DOS names ignore case.
    ASSERT_TRUE(LoadFontFile(program(), "C:\\ZV\\vi98.fnt")) << c.name;
    // Bytes past the end of a short file count as zero: 100 bytes fill glyphs 0 to 5 and four rows
    // of glyph 6, and the rest is blank.
    Font expected{};
    std::copy_n(c.file.begin(), std::min<size_t>(c.file.size(), FontBytes), expected.begin());
    EXPECT_EQ(Current(*run), expected) << c.name;
  }
}

TEST_F(ScreenFont, ShouldLoadAReadOnlyFontFile) {
  WriteFileBytes(machine.Home("VI98.FNT"), {program_font.begin(), program_font.end()});
  ASSERT_EQ(lowlevel::SetFileAttributes(program().platform, "C:\\ZV\\VI98.FNT", lowlevel::AttrReadOnly), 0);
  ASSERT_TRUE(LoadFontFile(program(), "C:\\ZV\\VI98.FNT"));
  EXPECT_EQ(Current(*run), program_font);
}

TEST_F(ScreenFont, ShouldChangeNothingWithoutAFontFile) {
  EXPECT_FALSE(LoadFontFile(program(), "C:\\ZV\\VI98.FNT"));
  // Here the directory is missing too, which DOS reports as a different error from a missing file.
  EXPECT_FALSE(LoadFontFile(program(), "C:\\GONE\\VI98.FNT"));
  EXPECT_EQ(Current(*run), dos_font);
}

TEST_F(ScreenFont, ShouldRestoreTheSavedFontOnce) {
  WriteFileBytes(machine.Home("VI98.FNT"), {program_font.begin(), program_font.end()});
  SaveScreenFont(program());
  ASSERT_TRUE(LoadFontFile(program(), "C:\\ZV\\VI98.FNT"));
  EXPECT_EQ(Current(*run), program_font);

  RestoreScreenFont(program());
  EXPECT_EQ(Current(*run), dos_font);
  EXPECT_FALSE(program().SavedFont.has_value());

  // The restore above emptied the saved copy, so this load must survive the second restore.
  ASSERT_TRUE(LoadFontFile(program(), "C:\\ZV\\VI98.FNT"));
  RestoreScreenFont(program());
  EXPECT_EQ(Current(*run), program_font) << "nothing saved, nothing restored";
}

struct ExitRoute {
  const char* name;
  std::function<void(Program&)> end;
};

// GoogleTest finds this by argument-dependent lookup and prints the route's name in failure
// messages instead of raw bytes.
void PrintTo(const ExitRoute& route, std::ostream* out) { *out << route.name; }

class ScreenFontAtTheEnd : public ScreenFont, public ::testing::WithParamInterface<ExitRoute> {};

TEST_P(ScreenFontAtTheEnd, ShouldGiveTheAdaptersFontBackByteForByte) {
  WriteFileBytes(machine.Home("VI98.FNT"), {program_font.begin(), program_font.end()});
  SaveScreenFont(program());
  ASSERT_TRUE(LoadFontFile(program(), "C:\\ZV\\VI98.FNT"));
  // Both routes end in a ProgramEnd exception, so the adapter can still be examined afterwards.
  EXPECT_THROW(GetParam().end(program()), ProgramEnd);
  EXPECT_EQ(Current(*run), dos_font);
  EXPECT_FALSE(program().SavedFont.has_value());
}

TEST_P(ScreenFontAtTheEnd, ShouldLeaveTheFontAloneWhenItWasNeverSaved) {
  // An end before start-up saved the font: only the mode set's own font.
  EXPECT_THROW(GetParam().end(program()), ProgramEnd);
  const std::array<uint8_t, 4096> built_in = pc::BuiltInFont();
  EXPECT_EQ(Current(*run), built_in);
}

// The route names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Routes, ScreenFontAtTheEnd,
    ::testing::Values(ExitRoute{"ExitProgram", [](Program& p) { run::ExitProgram(p, 255); }},
                      ExitRoute{"CriticalError", [](Program& p) { run::CriticalError(p, 161); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv::ui
