// The program's text (code page 866 bytes) as the host reads it, in UTF-8:
// its log lines, its verdicts, its file names. Control bytes other than the
// tab become the IBM graphics the screen shows for them.
#pragma once

#include <string>
#include <string_view>

namespace zv::frontend {

std::string Utf8FromCp866(std::string_view bytes);
// The same, blanks at both ends cut.
std::string TrimmedUtf8FromCp866(std::string_view bytes);

}  // namespace zv::frontend
