// The boxes of the menu's information items: the team's credits, scrolling
// slowly inside a tall dialog, the MBR analyzer's version and the author.
// Each is a message box with the single button Ok.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/toolkit/rect.h"
#include "ui/screen_part.h"

namespace zv::ui {

// The credits dialog stands on these rows of the screen for its one call.
inline constexpr uint8_t CreditsDialogTop = 2;
inline constexpr uint8_t CreditsDialogBottom = 22;
inline constexpr int CreditsHintRow = 24;
inline constexpr uint8_t CreditsHintAttr = 0x1F;

// The scroller's text window, inside the credits dialog, and its pace. The
// text is followed by this many steps in all, the last ones blank, so that
// it leaves the window before it starts again.
inline constexpr toolkit::Rect CreditsWindow{17, 3, 63, 18};
inline constexpr int CreditsScrollSteps = 92;
inline constexpr uint32_t CreditsStepMs = 700;

// Our own texts of the author box.
inline constexpr std::string_view AuthorLine1 = "Ada Example - Imaginary Software (fictional)";
inline constexpr std::string_view AuthorLine2 = "contact: nobody@example.invalid";

// The menu's "Info, team" command: the scroller in place as the dialog's
// body, the credits box, and the default body back.
void RunCreditsCommand(ScreenPart& program);

// The credits box, with the " Ok - continue" hint on row 24 while it is
// shown. Whoever calls it puts the scroller in place as DialogBodyProc
// first (RunCreditsCommand does).
void ShowCredits(ScreenPart& program);

// A dialog body: scrolls the credits through the dialog's interior until a
// key is waiting, and leaves that key for the dialog. Its arguments do not
// matter.
void CreditsScroller(ScreenPart& program, const std::string& line1, const std::string& line2,
                     const DialogFrame& frame);

// Line `step` of the scroll (1 to CreditsScrollSteps; the steps after the
// credits are one blank) as the scroller writes it.
std::string CreditsScrollLine(int step);
// A credits line in the middle of the scroller's field; a line that fills
// the field comes back as it is.
std::string CenterCreditsLine(std::string_view line);

void ShowAnalyzerInfo(ScreenPart& program);
void ShowAuthorInfo(ScreenPart& program);

}  // namespace zv::ui
