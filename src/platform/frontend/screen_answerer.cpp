#include "platform/frontend/screen_answerer.h"

#include "platform/frontend/bios_keys.h"
#include "platform/frontend/screen_question.h"
#include "platform/frontend/screen_text.h"

namespace zv::frontend {
namespace {

// The MBR review's option bar, row 20: Enter there opens the analyzer, and
// the review ends only through Continue, chosen by its letter "o", which
// asks the question that the answers are for.
constexpr int OptionBarRow = 19;
bool ShowsMbrReviewBar(const pc::ScreenView& screen) {
  return ScreenRowHas(screen, OptionBarRow, " Analyzer ") && ScreenRowHas(screen, OptionBarRow, " Continue ");
}

}  // namespace

std::vector<pc::InputEvent> ScreenAnswerer::Answer(const pc::ScreenView& screen) {
  if (answers_ >= MaxAnswers) {
    gave_up_ = true;
    return {};
  }
  ++answers_;
  std::vector<pc::InputEvent> keys;
  const std::vector<uint8_t> cells(screen.cells.begin(), screen.cells.end());
  if (const auto question = FindQuestion(screen)) {
    size_t target = question->Focused();
    const auto wanted = mode_ == Mode::Yes  ? DialogButtonOnScreen::Kind::Yes
                        : mode_ == Mode::No ? DialogButtonOnScreen::Kind::No
                                            : question->buttons[target].kind;
    for (size_t i = 0; i < question->buttons.size(); ++i) {
      if (question->buttons[i].kind == wanted) target = i;
    }
    // Right moves the focus one button on, wrapping at the last.
    const size_t count = question->buttons.size();
    for (size_t moves = (target + count - question->Focused()) % count; moves > 0; --moves) {
      keys.push_back(pc::KeyEvent(KeyRight));
    }
    keys.push_back(pc::KeyEvent(KeyEnter));
    last_key_ = KeyEnter;
  } else if (ShowsMbrReviewBar(screen)) {
    keys.push_back(pc::KeyEvent(KeyForCharacter(U'o').value_or(KeyEnter)));
    last_key_ = keys.back().key;
  } else {
    // Enter that changed nothing is not what this screen wants: a list and
    // the results are left with Esc.
    last_key_ = last_key_ == KeyEnter && cells == last_screen_ ? KeyEsc : KeyEnter;
    keys.push_back(pc::KeyEvent(last_key_));
  }
  last_screen_ = cells;
  return keys;
}

}  // namespace zv::frontend
