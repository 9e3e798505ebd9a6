// What the program asks, read off its screen the way a user reads it: the
// message box with its two lines and its push buttons, each a caption
// between focus marks with a shadow to its right and below. The launcher
// answers questions and names them in its messages from this alone; the
// virtual PC knows nothing of the program's dialogs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/pc/console.h"

namespace zv::frontend {

struct DialogButtonOnScreen {
  enum class Kind { Ok, Yes, No, Cancel };
  Kind kind = Kind::Ok;
  int column = 0;  // 0-based, the focus mark's cell
  int row = 0;
  bool focused = false;
};

struct QuestionOnScreen {
  std::string line1;  // UTF-8, blanks cut
  std::string line2;
  std::vector<DialogButtonOnScreen> buttons;  // left to right

  // The line that asks: the second, or the first when the second is blank.
  const std::string& LastLine() const { return line2.empty() ? line1 : line2; }
  // The index of the focused button, or of the first when none shows focus.
  size_t Focused() const;
};

// The message box on the screen, if one is shown.
std::optional<QuestionOnScreen> FindQuestion(const pc::ScreenView& screen);

// The words that name where the program waits, for a message: the
// question's last line in quotes, otherwise the status line at the foot of
// the screen in quotes, otherwise "a screen without a question".
std::string WhereItWaits(const pc::ScreenView& screen);

}  // namespace zv::frontend
