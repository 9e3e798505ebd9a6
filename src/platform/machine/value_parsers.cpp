/*
 * Turns configuration text into checked numbers and answers with an empty optional or false, never
 * an exception of its own, when the form is wrong. ParseFarAddress splits at the colon and hands
 * both halves to ParseHexWord, while ParseVersion and IsClockStart cut out digit runs and read
 * them through Decimal. No state is kept between calls.
 */
#include "platform/machine/value_parsers.h"

namespace zv::machine {
namespace {

std::optional<uint8_t> HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `count` decimal digits at `at`.
std::optional<int> Decimal(std::string_view text, std::size_t at, std::size_t count) {
  // The range is checked before the loop, so a run that would pass the end of the text gives
  // nothing instead of a shorter number.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month indexes the table unchecked, so it must already be within 1-12; IsClockStart tests
  // the month before it asks for the day limit.
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

std::optional<uint16_t> ParseHexWord(std::string_view text) {
  // With at most four digits the value cannot pass FFFFh, so the loop needs no overflow test.
  if (text.empty() || text.size() > 4) return std::nullopt;
  uint16_t value = 0;
  for (char c : text) {
    const auto digit = HexDigit(c);
    if (!digit) return std::nullopt;
    value = static_cast<uint16_t>(value * 16 + *digit);
  }
  return value;
}

std::optional<FarAddress> ParseFarAddress(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto segment = ParseHexWord(text.substr(0, colon));
  const auto offset = ParseHexWord(text.substr(colon + 1));
  // A second colon ends up in the offset half, where it is no hex digit and fails the whole
  // address.
  if (!segment || !offset) return std::nullopt;
  return FarAddress{*segment, *offset};
}

std::optional<VersionNumber> ParseVersion(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 3) return std::nullopt;
  const std::size_t minor_digits = text.size() - dot - 1;
  if (minor_digits < 1 || minor_digits > 2) return std::nullopt;
  const auto major = Decimal(text, 0, dot);
  const auto minor = Decimal(text, dot + 1, minor_digits);
  // Three major digits can reach 999, so the byte limit is tested before the cast; two minor
  // digits stay below 100.
  if (!major || !minor || *major > 255) return std::nullopt;
  return VersionNumber{static_cast<uint8_t>(*major),
                       static_cast<uint8_t>(minor_digits == 1 ? *minor * 10 : *minor)};
}

bool IsClockStart(std::string_view text) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    return false;
  }
  const auto year = Decimal(text, 0, 4), month = Decimal(text, 5, 2), day = Decimal(text, 8, 2);
  const auto hour = Decimal(text, 11, 2), minute = Decimal(text, 14, 2), second = Decimal(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return false;
  if (*year < 1980 || *year > 2099 || *month < 1 || *month > 12) return false;
  if (*day < 1 || *day > DaysInMonth(*year, *month)) return false;
  return *hour <= 23 && *minute <= 59 && *second <= 59;
}

std::optional<char> DosPathDrive(std::string_view text) {
  if (text.size() < 3 || text[1] != ':' || text[2] != '\\') return std::nullopt;
  const char letter = text[0];
  if (letter >= 'a' && letter <= 'z') return static_cast<char>(letter - 'a' + 'A');
  if (letter >= 'A' && letter <= 'Z') return letter;
  return std::nullopt;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    // The cast keeps bytes from 80h up out of the control range; as a signed char they would be
    // negative and turn into '?'.
    const auto byte = static_cast<unsigned char>(c);
    quoted += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return quoted + "\"";
}

}  // namespace zv::machine
