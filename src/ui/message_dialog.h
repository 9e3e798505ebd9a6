// The program's one modal message box: a framed window with a title, a body
// (two centred lines unless somebody has put another body procedure in
// place) and one to three push buttons, worked by the arrows, Enter and the
// left mouse button.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/screen_part.h"
#include "ui/dialog_button.h"

namespace zv::ui {

// Button sets: bit n shows button n. Only bits 0 to 3 count.
inline constexpr uint8_t ButtonsOk = 0x01;
inline constexpr uint8_t ButtonsYesNo = 0x06;
inline constexpr uint8_t ButtonsYesNoCancel = 0x0E;
inline constexpr uint8_t ButtonsOkCancel = 0x09;

// The smallest dialog: frame lines 50 columns and 7 rows apart.
inline constexpr int MinDialogSpanColumns = 50;
inline constexpr int MinDialogSpanRows = 7;

// The module's start-up: the default body writer goes in place.
void InitMessageDialog(ScreenPart& program);

// Shows the box in `frame` (widened to the smallest dialog, never changed
// itself) and returns the identifier of the button chosen, or ButtonNone
// when the window cannot be opened. A default that is not in the set
// leaves the focus on the first button. A set with no button or all four
// ends the run with run-time error 0.
uint8_t MessageDialog(ScreenPart& program, std::string_view line1, std::string_view line2, std::string_view title,
                      uint8_t buttons, uint8_t default_button, const DialogFrame& frame);

// The default body: the two lines centred on the interior's rows 2 and 3
// in the frame's text colour. A longer line runs on into the next rows,
// but never into the buttons' row.
void WriteDialogBody(ScreenPart& program, const std::string& line1, const std::string& line2,
                     const DialogFrame& frame);

// Step 1 of the dialog on its own: the frame grown towards the screen's
// edges until it is at least the smallest dialog.
DialogFrame WidenedDialogFrame(const DialogFrame& frame);

}  // namespace zv::ui
