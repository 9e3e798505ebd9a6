#include "platform/pc/input_queue_answer.h"

namespace zv::pc {

bool AnsweringInput::MoreInput() {
  const std::vector<InputEvent> events = answerer_.Answer(CurrentScreen());
  for (const InputEvent& event : events) Append(event);
  return !events.empty();
}

}  // namespace zv::pc
