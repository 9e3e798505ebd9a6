/*
 * Keeps the adapter's registers and four memory planes, and lets the registers decide what a
 * window access touches. Out stores register values; ReadWindow and WriteWindow consult them on
 * each access, so a program must open the window and choose its planes first. Fonts reach plane 2
 * either that way or directly through LoadGlyphs, and CurrentFont gathers the selected one for
 * display.
 */
#include "platform/pc/vga.h"

#include <algorithm>

#include "platform/pc/vga_font.h"

namespace zv::pc {
namespace {

constexpr uint16_t SequencerIndexPort = 0x3C4;
constexpr uint16_t SequencerDataPort = 0x3C5;
constexpr uint16_t GraphicsIndexPort = 0x3CE;
constexpr uint16_t GraphicsDataPort = 0x3CF;
constexpr uint16_t CrtcIndexPort = 0x3D4;
constexpr uint16_t CrtcDataPort = 0x3D5;
constexpr uint16_t InputStatusPort = 0x3DA;

// Sequencer registers.
constexpr uint8_t MapMask = 2;          // bits 0-3: planes that CPU writes reach
constexpr uint8_t CharacterMapSelect = 3;
// Graphics controller registers.
constexpr uint8_t ReadMapSelect = 4;    // bits 0-1: the plane CPU reads come from
constexpr uint8_t Miscellaneous = 6;    // bits 2-3: where the planes appear

// Mode 3: planes 0 and 1 written, odd/even on, window at B8000h.
constexpr std::array<uint8_t, 5> TextSequencer{0x03, 0x00, 0x03, 0x00, 0x02};
constexpr std::array<uint8_t, 9> TextGraphics{0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};

}  // namespace

Vga::Vga() {
  // The planes need their full size before ResetTextMode, which loads glyphs into plane 2.
  for (auto& plane : planes_) plane.assign(PlaneSize, 0);
  ResetTextMode();
}

void Vga::ResetTextMode() {
  ++changes_;
  sequencer_ = TextSequencer;
  graphics_ = TextGraphics;
  sequencer_index_ = 0;
  graphics_index_ = 0;
  // The load goes straight to plane 2, so it works although the registers just set close the
  // window and mask that plane off. Glyphs in the other blocks stay as they were.
  LoadBuiltInFont(0);
}

bool Vga::HandlesPort(uint16_t port) const {
  // The whole range 3C0h-3CFh is claimed, though few of its ports are modelled: the rest read FFh
  // and ignore writes.
  return (port >= 0x3C0 && port <= 0x3CF) || port == CrtcIndexPort || port == CrtcDataPort ||
         port == InputStatusPort;
}

uint8_t Vga::In(uint16_t port) {
  // Reads count as changes too, since one of the status port alters input_status_. The count may
  // rise with nothing changed, which costs a needless refresh but never hides a change.
  ++changes_;
  switch (port) {
    case SequencerIndexPort: return sequencer_index_;
    case SequencerDataPort: return sequencer_index_ < sequencer_.size() ? sequencer_[sequencer_index_] : 0xFF;
    case GraphicsIndexPort: return graphics_index_;
    case GraphicsDataPort: return graphics_index_ < graphics_.size() ? graphics_[graphics_index_] : 0xFF;
    case CrtcIndexPort: return crtc_index_;
    case CrtcDataPort: return crtc_index_ < crtc_.size() ? crtc_[crtc_index_] : 0xFF;
    case InputStatusPort:
      // Display enable and vertical retrace toggle on every read, so that a
      // program waiting for the retrace sees one at once.
      input_status_ ^= 0x09;
      return input_status_;
    default: return 0xFF;
  }
}

void Vga::Out(uint16_t port, uint8_t value) {
  ++changes_;
  switch (port) {
    case SequencerIndexPort: sequencer_index_ = value; break;
    case SequencerDataPort:
      // The index port accepts any byte, so the bound is checked here and data for a register
      // beyond the array is dropped.
      if (sequencer_index_ < sequencer_.size()) sequencer_[sequencer_index_] = value;
      break;
    case GraphicsIndexPort: graphics_index_ = value; break;
    case GraphicsDataPort:
      if (graphics_index_ < graphics_.size()) graphics_[graphics_index_] = value;
      break;
    case CrtcIndexPort: crtc_index_ = value; break;
    case CrtcDataPort:
      if (crtc_index_ < crtc_.size()) crtc_[crtc_index_] = value;
      break;
    default: break;
  }
}

// Values 0 and 1 place the planes at A0000h. Mode 3 leaves 0Eh in the register, which gives 3, so
// the window is closed until a program changes it.
bool Vga::MapsWindow() const { return ((graphics_[Miscellaneous] >> 2) & 3) <= 1; }

uint8_t Vga::ReadWindow(uint32_t offset) const {
  if (!MapsWindow() || offset >= PlaneSize) return 0xFF;
  return planes_[graphics_[ReadMapSelect] & 3][offset];
}

void Vga::WriteWindow(uint32_t offset, uint8_t value) {
  if (!MapsWindow() || offset >= PlaneSize) return;
  // Counted only after the checks, so a lost write does not make earlier copies look out of date.
  ++changes_;
  for (size_t plane = 0; plane < planes_.size(); ++plane) {
    // One byte goes to every plane in the mask: a mask of 04h reaches only the font plane, while
    // 03h writes planes 0 and 1 alike.
    if (sequencer_[MapMask] & (1u << plane)) planes_[plane][offset] = value;
  }
}

// Blocks 0-3 start at 0, 16, 32 and 48 KiB of plane 2, blocks 4-7 8 KiB
// above each of them.
uint32_t Vga::BlockOffset(uint8_t block) {
  // Block 5, for example, is 4000h for its low bits plus 2000h for bit 2, or 6000h.
  return ((uint32_t{block} & 3) << 14) | ((uint32_t{block} & 4) << 11);
}

void Vga::LoadGlyphs(std::span<const uint8_t> table, uint16_t first, uint16_t count,
                     uint8_t bytes_per_glyph, uint8_t block) {
  ++changes_;
  auto& plane = planes_[2];
  const uint32_t base = BlockOffset(block & 7);
  // Rows beyond the 32-byte slot are cut off, but the source still advances by the full
  // bytes_per_glyph. A shorter glyph leaves the old bytes in the rest of its slot.
  const uint8_t rows = std::min<uint8_t>(bytes_per_glyph, GlyphSlotBytes);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t code = first + i;
    if (code > 0xFF) break;
    for (uint32_t row = 0; row < rows; ++row) {
      const size_t source = size_t{i} * bytes_per_glyph + row;
      // A table that runs out ends the load there; the rows already copied stay.
      if (source >= table.size()) return;
      plane[(base + code * GlyphSlotBytes + row) % PlaneSize] = table[source];
    }
  }
}

void Vga::LoadBuiltInFont(uint8_t block) {
  const auto& font = BuiltInFont();
  LoadGlyphs(font, 0, 256, 16, block);
}

std::span<const uint8_t> Vga::CurrentFont() const {
  const uint8_t select = sequencer_[CharacterMapSelect];
  // The block number is split over bits 2, 3 and 5 of the register: 20h selects block 4, at offset
  // 2000h.
  const auto block = static_cast<uint8_t>(((select >> 2) & 3) | ((select >> 3) & 4));
  const uint32_t base = BlockOffset(block);
  for (uint32_t code = 0; code < 256; ++code) {
    for (uint32_t row = 0; row < 16; ++row) {
      font_view_[code * 16 + row] = planes_[2][(base + code * GlyphSlotBytes + row) % PlaneSize];
    }
  }
  // The span points into font_view_, which the next call overwrites, so a caller that keeps a font
  // must copy it.
  return font_view_;
}

}  // namespace zv::pc
