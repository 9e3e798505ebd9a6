#include "platform/frontend/terminal_colours.h"

#include <array>

namespace zv::frontend {
namespace {

// VGA 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey
// against curses' black, red, green, yellow, blue, magenta, cyan, white.
constexpr std::array<short, 8> CursesColour = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

CellStyle StyleForAttribute(uint8_t attribute, int colours, int pairs) {
  const bool bright = (attribute & 0x08) != 0;
  const bool sixteen = colours >= 16 && pairs > 16 * 8;
  CellStyle style;
  style.foreground = static_cast<short>(CursesColour[attribute & 0x07] + (bright && sixteen ? 8 : 0));
  style.background = CursesColour[(attribute >> 4) & 0x07];
  style.bold = bright && !sixteen;
  style.blink = (attribute & 0x80) != 0;
  style.pair = static_cast<short>(1 + style.foreground + (sixteen ? 16 : 8) * style.background);
  return style;
}

MonochromeStyle MonochromeForAttribute(uint8_t attribute) {
  MonochromeStyle style;
  style.reverse = ((attribute >> 4) & 0x07) == 0x07 && (attribute & 0x07) == 0;
  style.bold = (attribute & 0x08) != 0;
  style.blink = (attribute & 0x80) != 0;
  return style;
}

}  // namespace zv::frontend
