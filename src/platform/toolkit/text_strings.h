// String routines of the toolkit. Texts are code-page bytes; widths count
// bytes, which on this screen are cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zv::toolkit {

// Four upper-case hexadecimal digits: HexWord(0xF000) is "F000".
std::string HexWord(uint16_t value);
std::string HexByte(uint8_t value);

// `count` copies of `character`.
std::string CharStr(char character, int count);
// Blanks (or `fill`) added on the right / on the left up to `width`. A text
// already as wide or wider comes back unchanged.
std::string PadRight(std::string_view text, int width, char fill = ' ');
// PadRight's text added to the end of `out`: a line made for every file a
// pass shows keeps its room from file to file.
void AppendPadRight(std::string& out, std::string_view text, int width, char fill = ' ');
std::string LeftPad(std::string_view text, int width, char fill = ' ');
// The text in the middle of a field of blanks `width` wide; when the blanks
// do not split evenly the extra one goes on the right. A text as wide as
// the field or wider comes back unchanged.
std::string Center(std::string_view text, int width);

// The directory part of a DOS path: everything up to and including the last
// backslash or colon. "C:\ZV\ZV.EXE" gives "C:\ZV\", "A:X.COM" gives "A:",
// a bare name gives "".
std::string JustPathName(std::string_view path);

// Decimal, without blanks, with a minus sign when negative.
std::string IntToText(int64_t value);
std::string LongToText(int32_t value);

}  // namespace zv::toolkit
