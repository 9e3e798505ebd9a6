// The hardware text cursor, through the video BIOS (int 10h, page 0).
// Positions are 1-based screen columns and rows.
#pragma once

#include <cstdint>

#include "lowlevel/platform.h"

namespace zv::toolkit {

// Start line in the high byte, end line in the low byte, as CX carries it.
// Bit 5 of the start line switches the cursor off.
inline constexpr uint16_t CursorHidden = 0x2000;
inline constexpr uint16_t CursorNormalColour = 0x0607;
inline constexpr uint16_t CursorNormalMono = 0x0B0C;

// What a window or a dialog puts back when it goes away. `position` is the
// BIOS form: row in the high byte, column in the low byte, both 0-based.
struct CursorState {
  uint16_t position = 0;
  uint16_t shape = CursorNormalColour;
  friend constexpr bool operator==(const CursorState&, const CursorState&) = default;
};

class Cursor {
 public:
  explicit Cursor(Platform& pc) : pc_(pc) {}

  void Hide();
  // The underline shape of the current mode: lines 6-7 in colour text
  // modes, 11-12 in the monochrome mode 7.
  void ShowNormal();
  void SetShape(uint16_t shape);
  uint16_t Shape();

  void GotoXYAbs(int column, int row);
  int Column();
  int Row();

  CursorState Save();
  void Restore(const CursorState& state);

 private:
  Registers Read();
  Platform& pc_;
};

}  // namespace zv::toolkit
