/*
 * Converts byte by byte: the tab and printable ASCII are copied, the rest goes through the glyph
 * table.
 */
#include "platform/frontend/cp866_text.h"

#include "platform/charset/cp866.h"
#include "platform/charset/utf8.h"

namespace zv::frontend {

std::string Utf8FromCp866(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    // Where char is signed, bytes from 80h up would index the table negatively without the cast.
    const auto byte = static_cast<uint8_t>(c);
    if (byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
      text += c;
    } else {
      charset::AppendUtf8(text, charset::Cp866Glyphs[byte]);
    }
  }
  return text;
}

std::string TrimmedUtf8FromCp866(std::string_view bytes) {
  const size_t first = bytes.find_first_not_of(' ');
  // Text of nothing but spaces gives an empty string.
  if (first == std::string_view::npos) return {};
  const size_t last = bytes.find_last_not_of(' ');
  return Utf8FromCp866(bytes.substr(first, last - first + 1));
}

}  // namespace zv::frontend
