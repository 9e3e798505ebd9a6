// A key script followed by answers: once the script is used up, each time
// the program waits for input the answerer looks at the screen and says
// which keys a user would press there. Who answers, and how, is the
// launcher's business; the virtual PC only asks.
#pragma once

#include <vector>

#include "platform/pc/input_queue_script.h"

namespace zv::pc {

class Answerer {
 public:
  virtual ~Answerer() = default;
  // The keys for the screen the program waits at, made one a wait; none
  // ends the run as a used-up script does.
  virtual std::vector<InputEvent> Answer(const ScreenView& screen) = 0;
};

class AnsweringInput final : public ScriptedInput {
 public:
  AnsweringInput(Console& console, VirtualClock& clock, ScreenSource screen, Answerer& answerer)
      : ScriptedInput(console, clock, std::move(screen)), answerer_(answerer) {}

 private:
  bool MoreInput() override;

  Answerer& answerer_;
};

}  // namespace zv::pc
