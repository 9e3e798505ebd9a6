// What to draw when a console font lacks one of code page 866's characters:
// the nearest shapes it is likely to have, best first. Console fonts made
// for Latin or Unicode terminals tend to lack the IBM graphics and the rarer
// Ukrainian and Belarusian letters, rarely the box drawing.
#pragma once

#include <string_view>

namespace zv::make_font {

// Empty when there is no sensible stand-in.
std::u32string_view SubstitutesFor(char32_t c);

}  // namespace zv::make_font
