/*
 * Maps a character that a font lacks to the characters that may be drawn in its place. The table
 * is fixed at compile time and searched from the top for each request. The result is only a list
 * of candidates: the caller tries them against its font in order and decides what to draw when
 * none is there.
 */
#include "make_font/substitutes.h"

#include <array>

namespace zv::make_font {
namespace {

struct Substitute {
  char32_t missing;
  // Each character is a separate candidate, tried from left to right, and not a string to be drawn
  // together.
  std::u32string_view instead;
};

// Lookups are not chained, so pairs that name each other, such as the two smileys, cannot loop.
// For the same reason an entry must list its own last resort: ║ names both │ and |, because the
// entry for │ is not consulted when │ is missing as well. The array takes its size from the list,
// so a new entry needs no count changed.
constexpr std::array Substitutes = {
    // The IBM graphics of 01h-1Fh and 7Fh.
    Substitute{U'☺', U"☻"},
    Substitute{U'☻', U"☺"},
    Substitute{U'•', U"∙·"},
    Substitute{U'◘', U"◙█"},
    Substitute{U'○', U"◯o"},
    Substitute{U'◙', U"◘█"},
    Substitute{U'♪', U"♫"},
    Substitute{U'♫', U"♪"},
    Substitute{U'☼', U"¤*"},
    Substitute{U'►', U"▶>"},
    Substitute{U'◄', U"◀<"},
    Substitute{U'↕', U"↨|"},
    Substitute{U'‼', U"!"},
    Substitute{U'▬', U"▄■"},
    Substitute{U'↨', U"↕|"},
    Substitute{U'↑', U"^"},
    Substitute{U'↓', U"v"},
    Substitute{U'→', U">"},
    Substitute{U'←', U"<"},
    Substitute{U'∟', U"└"},
    Substitute{U'↔', U"-"},
    Substitute{U'▲', U"^"},
    Substitute{U'▼', U"v"},
    Substitute{U'⌂', U"△^"},
    // Letters beyond Russian, then the signs of F8h-FFh.
    Substitute{U'Ё', U"ËЕ"},
    Substitute{U'ё', U"ëе"},
    Substitute{U'Є', U"E"},
    Substitute{U'є', U"e"},
    Substitute{U'Ї', U"ÏI"},
    Substitute{U'ї', U"ïi"},
    Substitute{U'Ў', U"У"},
    Substitute{U'ў', U"у"},
    Substitute{U'∙', U"·•"},
    Substitute{U'·', U"∙•"},
    Substitute{U'√', U"v"},
    Substitute{U'№', U"N"},
    Substitute{U'¤', U"☼*"},
    Substitute{U'■', U"▪█"},
    Substitute{U'\u00A0', U" "},
    // Code page 437's letters and signs that fonts made for other
    // languages lack: the letter without its accent, a look-alike sign.
    Substitute{U'å', U"a"},
    Substitute{U'Å', U"A"},
    Substitute{U'ì', U"i"},
    Substitute{U'ò', U"o"},
    Substitute{U'ƒ', U"f"},
    Substitute{U'₧', U"P"},
    Substitute{U'⌐', U"¬"},
    Substitute{U'ß', U"β"},
    Substitute{U'µ', U"μu"},
    Substitute{U'Ω', U"\u2126"},
    Substitute{U'ⁿ', U"n"},
    Substitute{U'²', U"2"},
    Substitute{U'≡', U"="},
    // Shades and blocks.
    Substitute{U'░', U"▒"},
    Substitute{U'▒', U"░▓"},
    Substitute{U'▓', U"▒█"},
    Substitute{U'▌', U"█"},
    Substitute{U'▐', U"█"},
    Substitute{U'▄', U"█"},
    Substitute{U'▀', U"█"},
    // Double and mixed lines drawn single, single lines drawn in ASCII.
    Substitute{U'║', U"│|"},
    Substitute{U'═', U"─-"},
    Substitute{U'╡', U"┤+"},
    Substitute{U'╢', U"┤+"},
    Substitute{U'╣', U"┤+"},
    Substitute{U'╞', U"├+"},
    Substitute{U'╟', U"├+"},
    Substitute{U'╠', U"├+"},
    Substitute{U'╥', U"┬+"},
    Substitute{U'╤', U"┬+"},
    Substitute{U'╦', U"┬+"},
    Substitute{U'╨', U"┴+"},
    Substitute{U'╧', U"┴+"},
    Substitute{U'╩', U"┴+"},
    Substitute{U'╖', U"┐+"},
    Substitute{U'╕', U"┐+"},
    Substitute{U'╗', U"┐+"},
    Substitute{U'╜', U"┘+"},
    Substitute{U'╛', U"┘+"},
    Substitute{U'╝', U"┘+"},
    Substitute{U'╙', U"└+"},
    Substitute{U'╘', U"└+"},
    Substitute{U'╚', U"└+"},
    Substitute{U'╓', U"┌+"},
    Substitute{U'╒', U"┌+"},
    Substitute{U'╔', U"┌+"},
    Substitute{U'╫', U"┼+"},
    Substitute{U'╪', U"┼+"},
    Substitute{U'╬', U"┼+"},
    Substitute{U'│', U"|"},
    Substitute{U'─', U"-"},
    Substitute{U'┼', U"+"},
    Substitute{U'┤', U"+"},
    Substitute{U'├', U"+"},
    Substitute{U'┬', U"+"},
    Substitute{U'┴', U"+"},
    Substitute{U'┐', U"+"},
    Substitute{U'┘', U"+"},
    Substitute{U'└', U"+"},
    Substitute{U'┌', U"+"},
};

}  // namespace

// The view points into a string literal, so it stays valid for the whole run. Were a character
// listed twice, only its first entry would count.
std::u32string_view SubstitutesFor(char32_t c) {
  for (const Substitute& s : Substitutes) {
    if (s.missing == c) return s.instead;
  }
  // An empty view makes a caller's loop over the candidates run zero times, so no separate check
  // is needed.
  return {};
}

}  // namespace zv::make_font
