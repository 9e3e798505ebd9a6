/*
 * Answers int 33h from one MouseState that its functions share; queued events enter it only when
 * function 03h polls, at most one a call.
 */
#include "platform/pc/mouse.h"

#include <algorithm>

namespace zv::pc {
namespace {

constexpr uint16_t MaxX = 79 * 8;
constexpr uint16_t MaxY = 24 * 8;

}  // namespace

Mouse::Mouse(InputQueue& input) : input_(&input) {}

// The input queue is left alone, so a click queued before a reset is still reported after it.
void Mouse::Reset() {
  state_.x = 320;
  state_.y = 96;
  state_.buttons = 0;
  state_.visible = -1;
  state_.handler = {};
  state_.handler_mask = 0;
  release_due_ = false;
}

void Mouse::Int33(Registers& regs) {
  switch (regs.ax) {
    case 0x0000:  // reset: driver present, two buttons
      Reset();
      regs.ax = 0xFFFF;
      regs.bx = 2;
      return;
    case 0x0001:
      // Capped at 0, so surplus shows do not add up and one hide is enough after them.
      state_.visible = std::min(state_.visible + 1, 0);
      return;
    case 0x0002:
      --state_.visible;
      return;
    case 0x0003: {
      state_.buttons = 0;
      // This call takes no event, so a second click waits its turn: press, release, press.
      if (release_due_) {
        release_due_ = false;
      } else if (const auto event = input_->TakeMouse()) {
        // Column 0 counts as 1; column 100 gives 792, cut to 632.
        state_.x = static_cast<uint16_t>(std::min<int>((std::max<int>(event->column, 1) - 1) * 8, MaxX));
        state_.y = static_cast<uint16_t>(std::min<int>((std::max<int>(event->row, 1) - 1) * 8, MaxY));
        state_.buttons = event->buttons & 3;
        release_due_ = state_.buttons != 0;
      }
      regs.bx = state_.buttons;
      regs.cx = state_.x;
      regs.dx = state_.y;
      return;
    }
    case 0x0004:
      state_.x = std::min<uint16_t>(regs.cx, MaxX);
      state_.y = std::min<uint16_t>(regs.dx, MaxY);
      return;
    case 0x000C:
      state_.handler = {regs.es, regs.dx};
      state_.handler_mask = regs.cx;
      return;
    default:
      return;
  }
}

}  // namespace zv::pc
