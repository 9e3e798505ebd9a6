// The key script of a headless run: words separated by blanks, each a key
// (Enter, Alt-X, y, "text"), a pause (wait:MS), a mouse click
// (click:COL,ROW, rclick:COL,ROW) or the machine's reset button (reset).
// `#` starts a comment to the end of the line.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/console.h"

namespace zv::frontend {

class KeyScriptError : public std::runtime_error {
 public:
  // `what()` reads "line L, column C: ..." and quotes the word.
  KeyScriptError(size_t line, size_t column, const std::string& word, const std::string& problem);
  size_t line() const { return line_; }
  size_t column() const { return column_; }
  const std::string& word() const { return word_; }

 private:
  size_t line_;
  size_t column_;
  std::string word_;
};

// Each reset boots the machine and starts the program again; a script that
// holds more than this many is taken for a mistake (a loop that resets
// for ever) and refused.
inline constexpr size_t MaxScriptResets = 100;

std::vector<pc::InputEvent> ParseKeyScript(std::string_view script);

}  // namespace zv::frontend
