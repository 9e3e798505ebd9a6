// The mouse through the driver (int 33h), and the pointer, which the
// toolkit draws itself: the cell under it shows its attribute with the
// foreground and background colours inverted. It is drawn only once the
// mouse has been used (moved or clicked): a pointer nobody moves is an
// inverted cell in the middle of the screen that only gets in the way.
#pragma once

#include <cstdint>
#include <functional>

#include "lowlevel/platform.h"
#include "platform/toolkit/screen.h"

namespace zv::toolkit {

// Bits of `buttons`: as int 33h AX=0003h reports them in BX.
inline constexpr uint8_t ButtonLeft = 0x01;
inline constexpr uint8_t ButtonRight = 0x02;

struct MouseState {
  int column = 1;  // 1-based screen cell
  int row = 1;
  uint8_t buttons = 0;
  friend constexpr bool operator==(const MouseState&, const MouseState&) = default;
};

// Called by the event wait whenever the pointer moved or a button changed.
using MouseHandler = std::function<void(const MouseState&)>;

class Mouse {
 public:
  Mouse(Platform& pc, Screen& screen) : pc_(pc), screen_(screen) {}

  // int 33h AX=0000h: resets the driver and finds out whether a mouse is
  // there. Until it has been called, Present() is false.
  bool Detect();
  bool Present() const { return present_; }

  // int 33h AX=0003h, in screen cells. With no mouse: the last state.
  MouseState Poll();
  const MouseState& Last() const { return last_; }

  void ShowPointer();
  void HidePointer();
  bool PointerVisible() const { return visible_; }

  // The handler that the event wait calls. The toolkit's own handler moves
  // the pointer; an owner may put its own in place (and call
  // TrackPointer itself if the pointer should still follow).
  void InstallEventHandler() { handler_ = [this](const MouseState& s) { TrackPointer(s); }; }
  void SetEventHandler(MouseHandler handler) { handler_ = std::move(handler); }
  void RemoveEventHandler() { handler_ = nullptr; }
  bool EventHandlerInstalled() const { return static_cast<bool>(handler_); }
  void Dispatch(const MouseState& state) {
    if (handler_) handler_(state);
  }
  void TrackPointer(const MouseState& state);

  // Hides the pointer while toolkit code draws, and shows it again after.
  class PointerHidden {
   public:
    explicit PointerHidden(Mouse& mouse) : mouse_(mouse), was_visible_(mouse.PointerVisible()) {
      if (was_visible_) mouse_.HidePointer();
    }
    ~PointerHidden() {
      if (was_visible_) mouse_.ShowPointer();
    }
    PointerHidden(const PointerHidden&) = delete;
    PointerHidden& operator=(const PointerHidden&) = delete;

   private:
    Mouse& mouse_;
    bool was_visible_;
  };

 private:
  void DrawPointer(int column, int row);
  void ErasePointer();

  Platform& pc_;
  Screen& screen_;
  bool present_ = false;
  MouseState last_;
  MouseHandler handler_;
  bool visible_ = false;
  bool used_ = false;       // the mouse has moved or a button was pressed
  MouseState at_detect_;    // where the driver put the pointer
  // Where the pointer is drawn, what the cell's attribute was and what we
  // made of it: a cell that has been written over since is left alone.
  int drawn_column_ = 0;
  int drawn_row_ = 0;
  uint8_t original_attribute_ = 0;
  uint8_t drawn_attribute_ = 0;
};

}  // namespace zv::toolkit
