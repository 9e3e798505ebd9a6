// The VGA as the program drives it in text mode: the sequencer (3C4h/3C5h)
// and the graphics controller (3CEh/3CFh) decide whether the window at
// A0000h reaches the four 64 KiB planes; plane 2 is the character
// generator, 32 bytes a glyph slot. The text page at B8000h is ordinary
// memory here and never goes through the planes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zv::pc {

inline constexpr uint32_t PlaneSize = 0x10000;
inline constexpr uint32_t GlyphSlotBytes = 32;
inline constexpr uint32_t FontBytes = 256 * 16;

class Vga {
 public:
  Vga();

  // The registers as mode 3 leaves them, and the built-in font in block 0.
  void ResetTextMode();

  bool HandlesPort(uint16_t port) const;
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  // Accesses to A000:0000-FFFF. Unmapped: reads FFh, writes are lost.
  uint8_t ReadWindow(uint32_t offset) const;
  void WriteWindow(uint32_t offset, uint8_t value);

  // Glyphs into plane 2 as the video BIOS loads them: `bytes_per_glyph`
  // bytes a character from `first`, into character generator block `block`.
  void LoadGlyphs(std::span<const uint8_t> table, uint16_t first, uint16_t count,
                  uint8_t bytes_per_glyph, uint8_t block);
  void LoadBuiltInFont(uint8_t block);

  // The 256 x 16 font the adapter shows: block A of the character map
  // select register, 16 rows of each slot.
  std::span<const uint8_t> CurrentFont() const;

  std::span<const uint8_t> Plane(int index) const { return planes_[static_cast<size_t>(index)]; }
  uint8_t Sequencer(uint8_t index) const { return sequencer_[index % sequencer_.size()]; }
  uint8_t Graphics(uint8_t index) const { return graphics_[index % graphics_.size()]; }
  // Counts the calls that may have changed the adapter, so that a copy
  // kept earlier tells cheaply whether it still matches: the same count,
  // the same adapter.
  uint64_t Changes() const { return changes_; }

 private:
  bool MapsWindow() const;
  static uint32_t BlockOffset(uint8_t block);

  std::array<std::vector<uint8_t>, 4> planes_;
  std::array<uint8_t, 5> sequencer_{};
  std::array<uint8_t, 9> graphics_{};
  std::array<uint8_t, 0x19> crtc_{};
  uint8_t sequencer_index_ = 0;
  uint8_t graphics_index_ = 0;
  uint8_t crtc_index_ = 0;
  uint8_t input_status_ = 0;
  uint64_t changes_ = 0;
  // Rebuilt on demand from plane 2: the picture a front end draws with.
  mutable std::array<uint8_t, FontBytes> font_view_{};
};

}  // namespace zv::pc
