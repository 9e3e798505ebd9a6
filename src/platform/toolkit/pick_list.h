// The pick list: a window of items whose texts an owner supplies, one
// highlighted, moved through with the keys of the command table (and the
// mouse when asked for) until a key whose command is not a movement ends
// the showing. Items are numbered from 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/toolkit/event_wait.h"
#include "platform/toolkit/framed_window.h"
#include "platform/toolkit/mouse.h"
#include "platform/toolkit/pick_keys.h"
#include "platform/toolkit/screen.h"

namespace zv::toolkit {

enum class PickRole { Normal, Highlighted };

// The text of item `item`. The highlighted item is asked for last in every
// redraw, so an owner may draw details of it on the side from here.
using PickItemSource = std::function<std::string(int32_t item, PickRole role)>;

// Seven attributes in this order: the window's three, then the list's four.
struct PickColours {
  uint8_t window = 0x07;     // interior behind the items
  uint8_t frame = 0x07;
  uint8_t header = 0x07;
  uint8_t highlight = 0x70;  // the highlighted item
  uint8_t normal = 0x07;     // every other item
  uint8_t marks = 0x07;      // the arrows on the frame when items lie above or below the window
  uint8_t empty = 0x07;      // the one blank row of a list without items
};

// The mouse option as one byte, as owners save and restore it.
enum class PickMouse : uint8_t { KeysOnly = 0, KeysAndMouse = 1 };

struct PickRequest {
  PickItemSource items;
  int32_t count = 0;
  // Corners of the window; `bottom` is the lowest row allowed: the window
  // ends lower only as far as the items need.
  Rect area;
  bool framed = true;
  std::string header;
  PickColours colours;
  bool shadow = false;  // see WindowSpec
};

// Kept by the owner from one showing to the next. `current` out of 1..count
// starts the showing on item 1 (on 0 when there are no items).
struct PickPosition {
  int32_t current = 0;
  int32_t first = 0;  // the item in the window's top row
};

enum class PickStatus { Ended, CannotShow };

struct PickOutcome {
  PickStatus status = PickStatus::CannotShow;
  uint8_t command = 0;  // what ended it: Select, Leave, Help, or an owner's command
  int32_t item = -1;    // the highlighted item; -1 when the list could not be shown
};

class PickList {
 public:
  PickList(WindowStack& windows, Screen& screen, EventWait& events, Mouse& mouse)
      : windows_(windows), screen_(screen), events_(events), mouse_(mouse) {}

  PickKeyTable& Keys() { return keys_; }
  const PickKeyTable& Keys() const { return keys_; }
  uint8_t MouseOption() const { return mouse_option_; }
  void SetMouseOption(uint8_t option) { mouse_option_ = option; }
  void SetMouseOption(PickMouse option) { mouse_option_ = static_cast<uint8_t>(option); }

  // Opens the window, lets the user move, removes the window and reports
  // the command that ended it. `position` comes back with the highlight and
  // the top row as the user left them.
  PickOutcome Show(const PickRequest& request, PickPosition& position);

 private:
  struct View;
  void Draw(const PickRequest& request, const View& view, const PickPosition& position);
  static void Move(uint8_t command, const View& view, int32_t count, PickPosition& position);

  WindowStack& windows_;
  Screen& screen_;
  EventWait& events_;
  Mouse& mouse_;
  PickKeyTable keys_;
  uint8_t mouse_option_ = static_cast<uint8_t>(PickMouse::KeysOnly);
};

}  // namespace zv::toolkit
