// The message box's window on top of the toolkit: opened with a bracketed
// square in its top frame line, and closed so that everything its opening
// changed is as it was.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/toolkit/toolkit.h"

namespace zv::ui {

// What opening the window changed. Corners are packed as the BIOS packs a
// cursor position: row in the high byte, column in the low byte, 0-based.
struct DialogWindowState {
  uint16_t CursorPosition = 0;
  uint16_t CursorShape = 0;
  uint8_t TextAttribute = 0x07;
  uint16_t WindowLowerRight = 0;
  uint16_t WindowUpperLeft = 0;
  toolkit::WindowId Window = 0;
};

// Opens a framed, shadowed window over `rect` in `foreground` on
// `background` (the window's, frame's and header's attribute alike) with
// `title` as its header. Returns false, with nothing changed, when the
// toolkit cannot make it.
bool OpenDialogWindow(toolkit::Toolkit& kit, const toolkit::Rect& rect, uint8_t foreground, uint8_t background,
                      std::string_view title, DialogWindowState& state);

// Takes the window away and puts back the text window, the attribute and
// the cursor recorded by the opening.
void CloseDialogWindow(toolkit::Toolkit& kit, const DialogWindowState& state);

}  // namespace zv::ui
