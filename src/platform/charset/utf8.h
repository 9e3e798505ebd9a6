// UTF-8 for the host side: screen dumps and terminal text are written in it,
// key scripts are read in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zv::charset {

void AppendUtf8(std::string& out, char32_t c);

// Decodes the character at `pos` and moves `pos` past it. Nothing (and `pos`
// unchanged) for a malformed or truncated sequence.
std::optional<char32_t> NextUtf8(std::string_view text, size_t& pos);

}  // namespace zv::charset
