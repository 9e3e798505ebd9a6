// The user the launcher stands in for once a key script is used up
// (--answer): at a question it presses Enter on the focused button, or
// moves to Yes or No first where the question offers the one asked for;
// at the MBR review's option bar it chooses Continue, which asks whether
// to store the new MBR; at a screen without a question (a list, the
// results) it presses Enter, and Esc when Enter left that screen as it was. A program that keeps asking is
// given a bounded number of answers, then the run ends.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/input_queue_answer.h"

namespace zv::frontend {

class ScreenAnswerer final : public pc::Answerer {
 public:
  enum class Mode { Default, Yes, No };

  // No run of the program asks this many questions; one that does keeps
  // asking without end.
  static constexpr int MaxAnswers = 50;

  explicit ScreenAnswerer(Mode mode) : mode_(mode) {}

  std::vector<pc::InputEvent> Answer(const pc::ScreenView& screen) override;

  int answers() const { return answers_; }
  // The answers ran out: the run ended on a program that kept asking.
  bool GaveUp() const { return gave_up_; }

 private:
  Mode mode_;
  int answers_ = 0;
  bool gave_up_ = false;
  std::vector<uint8_t> last_screen_;
  uint16_t last_key_ = 0;
};

}  // namespace zv::frontend
