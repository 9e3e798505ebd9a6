#include "make_font/report.h"

#include <cstdio>

#include "platform/frontend/cp866.h"
#include "platform/frontend/utf8.h"

namespace zv::make_font {
namespace {

// "F9h ∙ U+2219": the byte, the character itself, and its number for a
// terminal that cannot show it.
std::string Listed(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (const uint8_t byte : bytes) {
    const char32_t c = frontend::Cp866ToUnicode(byte);
    char number[24];
    std::snprintf(number, sizeof number, "%s%02Xh ", text.empty() ? "" : ", ", byte);
    text += number;
    frontend::AppendUtf8(text, c);
    std::snprintf(number, sizeof number, " U+%04X", static_cast<unsigned>(c));
    text += number;
  }
  return text;
}

}  // namespace

std::string MissingReport(const Cp866Font& font, const std::string& name) {
  const size_t missing = font.substituted.size() + font.boxed.size();
  if (missing == 0) return "";
  std::string text = std::to_string(missing) + " of the characters of code page 866 are not in " + name + ".";
  if (!font.substituted.empty()) text += " Drawn like a similar character: " + Listed(font.substituted) + ".";
  if (!font.boxed.empty()) text += " Drawn as an empty box: " + Listed(font.boxed) + ".";
  return text;
}

}  // namespace zv::make_font
