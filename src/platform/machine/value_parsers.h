// The text forms machine.toml writes values in. Each parser accepts exactly
// its form and gives nothing otherwise; the caller names the key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lowlevel/platform.h"

namespace zv::machine {

struct VersionNumber {
  uint8_t major = 0;
  uint8_t minor = 0;
};

// "SSSS:OOOO", one to four hexadecimal digits on each side.
std::optional<FarAddress> ParseFarAddress(std::string_view text);

// One to four hexadecimal digits ("0A00").
std::optional<uint16_t> ParseHexWord(std::string_view text);

// "major.minor", minor of one or two digits read as a decimal fraction, the
// way DOS prints it: "6.22" is 6 and 22, "6.2" is 6 and 20.
std::optional<VersionNumber> ParseVersion(std::string_view text);

// "YYYY-MM-DDTHH:MM:SS", a date DOS can hold (1980-2099) that exists.
bool IsClockStart(std::string_view text);

// An absolute DOS path: "X:\" and then anything; the letter in upper case.
std::optional<char> DosPathDrive(std::string_view text);

// The text as a message may show it: control bytes replaced, quotes added.
std::string Quoted(std::string_view text);

}  // namespace zv::machine
