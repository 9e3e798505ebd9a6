/*
 * Builds the message on characters the source font lacked from the two lists of the finished font,
 * looking each byte up again in the code page's table. Each list gets a sentence only if it has
 * entries.
 */
#include "make_font/report.h"

#include <cstdio>

#include "platform/charset/utf8.h"

namespace zv::make_font {
namespace {

// "F9h ∙ U+2219": the byte, the character itself, and its number for a
// terminal that cannot show it.
std::string Listed(const CodePage& page, const std::vector<uint8_t>& bytes) {
  std::string text;
  for (const uint8_t byte : bytes) {
    const char32_t c = (*page.glyphs)[byte];
    // Enough for either piece: a separator with the byte takes 6 characters, and " U+" with up to
    // eight hex digits takes 11, plus the final zero.
    char number[24];
    std::snprintf(number, sizeof number, "%s%02Xh ", text.empty() ? "" : ", ", byte);
    text += number;
    charset::AppendUtf8(text, c);
    std::snprintf(number, sizeof number, " U+%04X", static_cast<unsigned>(c));
    text += number;
  }
  return text;
}

}  // namespace

std::string MissingReport(const CodePageFont& font, const std::string& name) {
  const size_t missing = font.substituted.size() + font.boxed.size();
  if (missing == 0) return "";
  std::string text = std::to_string(missing) + " of the characters of code page " +
                     std::to_string(font.page->number) + " are not in " + name + ".";
  if (!font.substituted.empty()) {
    text += " Drawn like a similar character: " + Listed(*font.page, font.substituted) + ".";
  }
  if (!font.boxed.empty()) text += " Drawn as an empty box: " + Listed(*font.page, font.boxed) + ".";
  return text;
}

}  // namespace zv::make_font
