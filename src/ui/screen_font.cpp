#include "ui/screen_font.h"

#include <algorithm>
#include <array>
#include <string>

#include "lowlevel/dos_runtime.h"

namespace zv::ui {
namespace {

constexpr uint16_t SequencerPort = 0x3C4;
constexpr uint16_t GraphicsPort = 0x3CE;
constexpr uint16_t FontWindowSegment = 0xA000;
constexpr uint16_t GlyphSlotBytes = 32;
constexpr uint16_t GlyphBytes = 16;

// Where the font table lies in the data segment while the video BIOS reads
// it: clear of the DOS run time's name, DTA and transfer buffer.
constexpr uint16_t FontTableOffset = 0xA000;

struct PortWrite {
  uint16_t port;
  uint8_t index;
  uint8_t value;
};

// Plane 2 mapped flat at A000h for reading...
constexpr std::array<PortWrite, 5> MapFontPlane{{
    {SequencerPort, 0x02, 0x04},  // map mask: plane 2
    {SequencerPort, 0x04, 0x07},  // memory mode: sequential, odd/even off
    {GraphicsPort, 0x05, 0x00},   // mode: read 0, write 0
    {GraphicsPort, 0x06, 0x04},   // miscellaneous: A0000h-AFFFFh, no chaining
    {GraphicsPort, 0x04, 0x02},   // read map select: plane 2
}};

// ...and the text mode's addressing afterwards.
constexpr std::array<PortWrite, 5> MapTextPlanes{{
    {SequencerPort, 0x02, 0x03},  // map mask: planes 0 and 1
    {SequencerPort, 0x04, 0x03},  // memory mode: odd/even
    {GraphicsPort, 0x05, 0x10},   // mode: odd/even
    {GraphicsPort, 0x06, 0x0E},   // miscellaneous: B8000h-BFFFFh, chained
    {GraphicsPort, 0x04, 0x00},   // read map select: plane 0
}};

void WritePorts(Platform& pc, const std::array<PortWrite, 5>& writes) {
  for (const PortWrite& w : writes) pc.OutWord(w.port, static_cast<uint16_t>(w.value << 8 | w.index));
}

// int 10h AX=1100h: 256 glyphs of 16 bytes from code 0 into block 0,
// without a mode reset.
void LoadFont(ScreenPart& program, std::span<const uint8_t, FontBytes> font) {
  Platform& pc = program.platform;
  pc.WriteBlock({pc.ProgramDataSegment(), FontTableOffset}, font);
  Registers regs;
  regs.ax = 0x1100;
  regs.es = pc.ProgramDataSegment();
  regs.bp = FontTableOffset;
  regs.cx = 256;
  regs.dx = 0;
  regs.set_bl(0);
  regs.set_bh(GlyphBytes);
  pc.Interrupt(0x10, regs);
}

}  // namespace

void SaveScreenFont(ScreenPart& program) {
  Platform& pc = program.platform;
  std::array<uint8_t, FontBytes>& font = program.SavedFont.emplace();
  WritePorts(pc, MapFontPlane);
  for (uint16_t code = 0; code < 256; ++code) {
    pc.ReadBlock({FontWindowSegment, static_cast<uint16_t>(code * GlyphSlotBytes)},
                 std::span(font).subspan(size_t{code} * GlyphBytes, GlyphBytes));
  }
  WritePorts(pc, MapTextPlanes);
}

bool LoadFontFile(ScreenPart& program, std::string_view name) {
  lowlevel::DosFile file(program.platform);
  file.Assign(name);
  if (file.TryReset(1, true) != 0) return false;
  std::array<uint8_t, FontBytes> font{};
  const auto bytes = static_cast<uint16_t>(std::min<uint32_t>(file.FileSize(), FontBytes));
  file.BlockRead(font, bytes);
  file.Close();
  LoadFont(program, font);
  return true;
}

void RestoreScreenFont(ScreenPart& program) {
  if (!program.SavedFont) return;
  LoadFont(program, *program.SavedFont);
  program.SavedFont.reset();
}

}  // namespace zv::ui
