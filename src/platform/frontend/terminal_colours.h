// A VGA text attribute as a terminal can show it. The attribute holds the
// foreground in bits 0-3 (bit 3 bright), the background in bits 4-6 and
// blink in bit 7. The VGA numbers its colours blue-green-red, curses
// red-green-blue, so the low three bits are reordered.
#pragma once

#include <cstdint>

namespace zv::frontend {

struct CellStyle {
  short foreground = 7;  // curses colour number: 0-7, or 8-15 on a 16-colour terminal
  short background = 0;  // 0-7
  short pair = 1;        // colour pair that holds the two; 0 is never used
  bool bold = false;     // stands in for a bright foreground on 8-colour terminals
  bool blink = false;
};

// `colours` is the terminal's COLORS; `pairs` its COLOR_PAIRS. Bright
// foregrounds get their own colours when the terminal has 16 and enough
// pairs for all 128 combinations, bold otherwise.
CellStyle StyleForAttribute(uint8_t attribute, int colours, int pairs);

// A terminal without colours (vt100) shows an attribute the way a
// monochrome adapter does: dark text on the light grey background is
// reverse video, everything else normal, a bright foreground bold. So the
// menu's items (black on grey) are a reverse bar with the highlighted one
// (black on green) cut out of it, and the dialogs' buttons (dark grey on
// grey) reverse beside the focused one (white on grey).
struct MonochromeStyle {
  bool reverse = false;
  bool bold = false;
  bool blink = false;
};
MonochromeStyle MonochromeForAttribute(uint8_t attribute);

}  // namespace zv::frontend
