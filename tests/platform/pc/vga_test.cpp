// The font memory as the program reaches it: plane 2 behind A000h after
// the register sequence, and the video BIOS's user font load.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "pc_test_support.h"
#include "platform/pc/vga_font.h"

namespace zv::pc {
namespace {

using namespace testing;

// The index/value pairs that map plane 2 at A000h, and those that give
// the adapter back to text mode, each one 16-bit OUT.
void MapFontPlane(Platform& pc) {
  pc.OutWord(0x3C4, 0x0402);
  pc.OutWord(0x3C4, 0x0704);
  pc.OutWord(0x3CE, 0x0005);
  pc.OutWord(0x3CE, 0x0406);
  pc.OutWord(0x3CE, 0x0204);
}

void MapTextMode(Platform& pc) {
  pc.OutWord(0x3C4, 0x0302);
  pc.OutWord(0x3C4, 0x0304);
  pc.OutWord(0x3CE, 0x1005);
  pc.OutWord(0x3CE, 0x0E06);
  pc.OutWord(0x3CE, 0x0004);
}

std::vector<uint8_t> FontThroughPlane(Platform& pc) {
  std::vector<uint8_t> font;
  for (uint16_t c = 0; c < 256; ++c) {
    for (uint16_t r = 0; r < 16; ++r) font.push_back(pc.ReadByte({0xA000, static_cast<uint16_t>(c * 32 + r)}));
  }
  return font;
}

class VgaTest : public ::testing::Test {
 protected:
  TempFolder folder;
  machine::MachineConfig config = SmallMachine(folder);
  FakeConsole console;
  VirtualPc pc{config, console, ""};
};

TEST_F(VgaTest, ShouldShowTheBuiltInFontInPlaneTwoAfterTheMappingSequence) {
  EXPECT_EQ(pc.ReadByte({0xA000, 0x0000}), 0xFF) << "A000h is not mapped in text mode";
  MapFontPlane(pc);
  const auto built_in = BuiltInFont();
  EXPECT_EQ(FontThroughPlane(pc), std::vector<uint8_t>(built_in.begin(), built_in.end()));
  MapTextMode(pc);
  EXPECT_EQ(pc.ReadByte({0xA000, 0x0020}), 0xFF);
}

std::array<uint8_t, 16> GlyphOf(const std::array<uint8_t, 4096>& font, uint8_t code) {
  std::array<uint8_t, 16> glyph{};
  std::copy_n(font.begin() + code * 16, 16, glyph.begin());
  return glyph;
}

// The screens before the program's font is loaded and after it is given
// back (the exit screen) are drawn with this one: their text is mixed case.
TEST(BuiltInFont, ShouldDrawLowerCaseAndEveryOtherCharacterOfCodePage437) {
  const auto font = BuiltInFont();
  constexpr std::array<uint8_t, 16> blank{};
  for (const uint8_t code : {0x00, 0x20, 0xFF}) EXPECT_EQ(GlyphOf(font, code), blank) << std::hex << int{code};
  for (unsigned code = 0x01; code <= 0xFE; ++code) {
    if (code == 0x20) continue;
    EXPECT_NE(GlyphOf(font, static_cast<uint8_t>(code)), blank) << std::hex << code << "h";
  }
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    EXPECT_NE(GlyphOf(font, static_cast<uint8_t>(letter)), GlyphOf(font, static_cast<uint8_t>(letter - 'a' + 'A')))
        << letter;
  }
  // Lower case keeps to the lower rows of the cell: x has no ascender.
  EXPECT_EQ(GlyphOf(font, 'x')[3], 0);
  EXPECT_NE(GlyphOf(font, 'X')[3], 0);
  // The double frame's lines run through the whole cell, so frames close.
  for (const uint8_t code : {0xCD, 0xC4}) {
    const auto glyph = GlyphOf(font, code);
    EXPECT_TRUE(std::find(glyph.begin(), glyph.end(), 0xFF) != glyph.end()) << std::hex << int{code} << "h";
  }
}

TEST_F(VgaTest, ShouldWriteOnlyThePlanesOfTheMapMaskAndLeaveTheTextPageAlone) {
  pc.WriteWord({0xB800, 0}, 0x1F41);
  MapFontPlane(pc);
  pc.WriteByte({0xA000, 0x0010}, 0x5A);  // byte 16 of glyph 0's slot: unused by the font
  EXPECT_EQ(pc.vga().Plane(2)[0x10], 0x5A);
  EXPECT_EQ(pc.vga().Plane(0)[0x10], 0x00);
  EXPECT_EQ(pc.vga().Plane(1)[0x10], 0x00);
  EXPECT_EQ(pc.ReadWord({0xB800, 0}), 0x1F41);
}

TEST_F(VgaTest, ShouldLoadAUserFontThroughInt10AndShowItOnScreen) {
  std::vector<uint8_t> font(4096);
  for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>(i * 13 + 7);
  const uint16_t data = pc.ProgramDataSegment();
  pc.WriteBlock({data, 0x1000}, font);
  Registers regs;
  regs.ax = 0x1100;
  regs.es = data;
  regs.bp = 0x1000;
  regs.cx = 256;
  regs.dx = 0;
  regs.bx = 0x1000;  // BH 16 bytes a glyph, BL block 0
  pc.Interrupt(0x10, regs);

  const ScreenView screen = pc.Screen();
  EXPECT_EQ(std::vector<uint8_t>(screen.font.begin(), screen.font.end()), font);
  MapFontPlane(pc);
  EXPECT_EQ(FontThroughPlane(pc), font);
  EXPECT_EQ(pc.ReadByte({0xA000, 16}), 0x00) << "the slot's unused half stays as it was";
}

TEST_F(VgaTest, ShouldLoadPartOfAFontFromTheFirstCharacterGiven) {
  const std::vector<uint8_t> glyph(16, 0x81);
  pc.WriteBlock({pc.ProgramDataSegment(), 0}, glyph);
  Registers regs;
  regs.ax = 0x1100;
  regs.es = pc.ProgramDataSegment();
  regs.cx = 1;
  regs.dx = 'A';
  regs.bx = 0x1000;
  pc.Interrupt(0x10, regs);
  const auto font = pc.Screen().font;
  const auto built_in = BuiltInFont();
  EXPECT_TRUE(std::equal(font.begin() + 'A' * 16, font.begin() + 'A' * 16 + 16, glyph.begin()));
  EXPECT_TRUE(std::equal(font.begin() + 'B' * 16, font.begin() + 'B' * 16 + 16, built_in.begin() + 'B' * 16));
}

}  // namespace
}  // namespace zv::pc
