// Framed windows: a rectangle with an optional frame and header, its
// interior cleared, drawn over the screen and taken away again with the
// screen under it put back exactly as it was (or left as the window drew
// it, for a window that keeps nothing). Windows stack: the last one
// displayed is the only one that can be disposed of while displayed, which
// keeps every saved background valid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/cursor.h"
#include "platform/toolkit/frame_chars.h"
#include "platform/toolkit/mouse.h"
#include "platform/toolkit/rect.h"
#include "platform/toolkit/screen.h"
#include "platform/toolkit/text_window.h"

namespace zv::toolkit {

struct WindowColours {
  uint8_t window = 0x07;  // interior
  uint8_t frame = 0x07;
  uint8_t header = 0x07;
};

struct WindowSpec {
  Rect rect;            // outer corners, frame included
  bool framed = true;
  bool clear = true;    // blank the interior in the window attribute
  WindowColours colours;
  std::string header;   // centred in the top frame line; none when empty
  // The window's own frame characters; otherwise the toolkit's set as it
  // stands when the window is made.
  std::optional<FrameChars> frame_chars;
  // The shadow darkens the cells one column to the right of the window and
  // one row below it (attribute 08h, characters kept).
  bool shadow = false;
  // Whether what the window covers is kept to be put back when it goes. A
  // window that keeps nothing leaves its last picture on the screen until
  // something draws over it; the cursor and the text window come back all
  // the same.
  bool save_under = true;
};

using WindowId = int;  // 1, 2, ...; 0 is no window

enum class WindowStatus {
  Ok,
  DoesNotFit,    // the rectangle is not inside the screen, or leaves no interior
  NoSuchWindow,
  NotOnTop,      // another window displayed later still covers the screen
  AlreadyShown,
};

struct WindowResult {
  WindowStatus status = WindowStatus::Ok;
  WindowId id = 0;
  explicit operator bool() const { return status == WindowStatus::Ok; }
};

class WindowStack {
 public:
  WindowStack(Screen& screen, Cursor& cursor, TextWindow& text, Mouse& mouse)
      : screen_(screen), cursor_(cursor), text_(text), mouse_(mouse) {}

  void SetFrameChars(const FrameChars& chars) { frame_chars_ = chars; }
  const FrameChars& GetFrameChars() const { return frame_chars_; }
  // Checks the rectangle and records the window; draws nothing.
  WindowResult MakeWindow(const WindowSpec& spec);
  // Saves what the window (and its shadow) will cover, the cursor and the
  // current text window, then draws it. The interior becomes the current
  // text window, the window attribute the text attribute, and the cursor
  // goes to the interior's top left.
  WindowStatus DisplayWindow(WindowId id);
  WindowResult OpenWindow(const WindowSpec& spec);
  // Takes a displayed window away (the screen, unless the window keeps
  // nothing, the cursor and text window come back as they were when it was
  // displayed) and forgets it.
  WindowStatus DisposeWindow(WindowId id);

  bool Exists(WindowId id) const { return Find(id) != nullptr; }
  bool Displayed(WindowId id) const;
  Rect Interior(WindowId id) const;
  Rect Outer(WindowId id) const;
  size_t Count() const { return windows_.size(); }

 private:
  struct Record {
    WindowId id = 0;
    WindowSpec spec;
    FrameChars chars;
    bool displayed = false;
    SavedArea under;
    CursorState cursor;
    TextWindowState text;
  };
  Record* Find(WindowId id);
  const Record* Find(WindowId id) const;
  void Draw(const Record& record);

  Screen& screen_;
  Cursor& cursor_;
  TextWindow& text_;
  Mouse& mouse_;
  FrameChars frame_chars_ = SingleFrame;
  WindowId next_id_ = 1;
  std::vector<Record> windows_;  // in the order made
  std::vector<WindowId> shown_;  // in the order displayed
};

Rect InteriorOf(const Rect& outer, bool framed);

}  // namespace zv::toolkit
