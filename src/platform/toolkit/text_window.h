// The console-style text window that Write and WriteLn go through: a
// rectangle of the screen with its own 1-based coordinates, a current text
// attribute, wrapping at the right edge and scrolling at the bottom. Output
// goes straight into video memory; the hardware cursor marks the position.
#pragma once

#include <cstdint>
#include <string_view>

#include "lowlevel/platform.h"
#include "platform/toolkit/cursor.h"
#include "platform/toolkit/rect.h"
#include "platform/toolkit/screen.h"
#include "platform/toolkit/speaker.h"

namespace zv::toolkit {

inline constexpr uint8_t TextModeColour80 = 0x03;

struct TextWindowState {
  Rect window = FullScreen;
  uint8_t attribute = 0x07;
  friend constexpr bool operator==(const TextWindowState&, const TextWindowState&) = default;
};

class TextWindow {
 public:
  TextWindow(Platform& pc, Screen& screen, Cursor& cursor, Speaker& speaker)
      : pc_(pc), screen_(screen), cursor_(cursor), speaker_(speaker) {}

  // Makes the rectangle the current window and puts the cursor at its top
  // left. A rectangle that is not inside the screen leaves everything as it
  // was and returns false.
  bool Window(int x1, int y1, int x2, int y2);
  const Rect& Bounds() const { return state_.window; }

  void ClrScr();
  void ClrEol();
  // Window-relative; a position outside the window is ignored.
  void GotoXY(int x, int y);
  int WhereX();
  int WhereY();

  // Foreground 0-15, plus 80h for blinking; background 0-7.
  void TextColor(uint8_t colour);
  void TextBackground(uint8_t colour);
  void SetTextAttr(uint8_t attribute) { state_.attribute = attribute; }
  uint8_t TextAttr() const { return state_.attribute; }

  // Characters are written at the cursor in the text attribute. 07h rings
  // the bell, 08h steps back within the line, 0Dh returns to the left edge,
  // 0Ah goes one line down; every other byte is drawn as its glyph.
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});

  // int 10h AH=00h. The BIOS clears the page and homes the cursor; the
  // window becomes the whole screen and the attribute light grey on black.
  void TextMode(uint8_t mode);
  uint8_t VideoMode();

  TextWindowState Save() const { return state_; }
  void Restore(const TextWindowState& state) { state_ = state; }

 private:
  void LineFeed(int& row);
  Platform& pc_;
  Screen& screen_;
  Cursor& cursor_;
  Speaker& speaker_;
  TextWindowState state_;
};

}  // namespace zv::toolkit
