// The credits that the team box scrolls: role headings, the names under
// them and one-blank lines between the groups. Every name, band, company
// and address in it is made up.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zv::ui {

inline constexpr size_t CreditsLineCount = 77;
// The scroller centres every line in this many columns.
inline constexpr size_t CreditsLineMax = 46;

extern const std::array<std::string_view, CreditsLineCount> CreditsText;

}  // namespace zv::ui
