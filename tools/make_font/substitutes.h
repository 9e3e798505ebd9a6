// What to draw when a console font lacks one of a code page's characters:
// the nearest shapes it is likely to have, best first. Console fonts made
// for Latin or Unicode terminals tend to lack the IBM graphics and the rarer
// Ukrainian and Belarusian letters of code page 866, those for Cyrillic or
// Greek some accented letters of code page 437; rarely the box drawing.
#pragma once

#include <string_view>

namespace zv::make_font {

// Empty when there is no sensible stand-in.
std::u32string_view SubstitutesFor(char32_t c);

}  // namespace zv::make_font
