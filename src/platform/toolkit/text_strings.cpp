/*
 * Builds the short texts that screens are made of: hexadecimal and decimal numbers, padded or
 * centred fields, and the directory part of a path. The padding functions only ever add
 * characters, so a text too long for its field is not cut.
 */
#include "platform/toolkit/text_strings.h"

#include <algorithm>

namespace zv::toolkit {

namespace {
constexpr char HexDigits[] = "0123456789ABCDEF";
}

std::string HexWord(uint16_t value) { return HexByte(static_cast<uint8_t>(value >> 8)) + HexByte(static_cast<uint8_t>(value)); }

std::string HexByte(uint8_t value) { return {HexDigits[value >> 4], HexDigits[value & 0x0F]}; }

std::string CharStr(char character, int count) { return count > 0 ? std::string(static_cast<size_t>(count), character) : ""; }

std::string PadRight(std::string_view text, int width, char fill) {
  std::string out;
  AppendPadRight(out, text, width, fill);
  return out;
}

void AppendPadRight(std::string& out, std::string_view text, int width, char fill) {
  // A negative width counts as 0, and taking the larger size keeps the subtraction below from
  // wrapping around.
  const size_t field = std::max(text.size(), static_cast<size_t>(std::max(width, 0)));
  out.reserve(out.size() + field);
  out.append(text);
  out.append(field - text.size(), fill);
}

std::string LeftPad(std::string_view text, int width, char fill) {
  // Signed on purpose: a text wider than the field gives a negative count, which CharStr turns
  // into an empty string.
  const int missing = width - static_cast<int>(text.size());
  return CharStr(fill, missing) + std::string(text);
}

std::string Center(std::string_view text, int width) {
  const int spare = width - static_cast<int>(text.size());
  if (spare <= 0) return std::string(text);
  // Five spare cells split into 2 on the left and 3 on the right.
  return CharStr(' ', spare / 2) + std::string(text) + CharStr(' ', spare - spare / 2);
}

std::string JustPathName(std::string_view path) {
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string IntToText(int64_t value) { return std::to_string(value); }
std::string LongToText(int32_t value) { return std::to_string(value); }

}  // namespace zv::toolkit
