#include "ui/information_screens.h"

#include "platform/toolkit/colours.h"
#include "platform/toolkit/text_strings.h"
#include "ui/credits_text.h"
#include "ui/message_dialog.h"

namespace zv::ui {
namespace {

using toolkit::White;

}  // namespace

void RunCreditsCommand(ScreenPart& program) {
  program.DialogBodyProc = CreditsScroller;
  ShowCredits(program);
  program.DialogBodyProc = WriteDialogBody;
}

void ShowCredits(ScreenPart& program) {
  program.kit.FastWrite(toolkit::PadRight(" Ok - continue", toolkit::ScreenColumns), CreditsHintRow, 1,
                        CreditsHintAttr);
  MessageDialog(program, "", "", " [RU'98 Ridu] ", ButtonsOk, ButtonOk,
                program.DefaultDialogFrame.WithRows(CreditsDialogTop, CreditsDialogBottom));
  program.kit.FastWrite(std::string(toolkit::ScreenColumns, ' '), CreditsHintRow, 1, CreditsHintAttr);
}

std::string CenterCreditsLine(std::string_view line) {
  return toolkit::Center(line, static_cast<int>(CreditsLineMax));
}

std::string CreditsScrollLine(int step) {
  if (step >= 1 && step <= static_cast<int>(CreditsLineCount)) {
    return CenterCreditsLine(CreditsText[static_cast<size_t>(step - 1)]);
  }
  return CenterCreditsLine(" ");
}

void CreditsScroller(ScreenPart& program, const std::string&, const std::string&, const DialogFrame&) {
  toolkit::Toolkit& kit = program.kit;
  toolkit::TextWindow& crt = kit.crt();
  toolkit::Mouse& mouse = kit.mouse();
  mouse.HidePointer();
  const toolkit::Rect& w = CreditsWindow;
  crt.Window(w.left, w.top, w.right, w.bottom);
  crt.GotoXY(1, w.Height());
  crt.TextColor(White);  // on the dialog's background
  int step = 1;
  do {
    // The field is one column narrower than the window, so the line break
    // is what scrolls, never the line itself.
    crt.WriteLn(CreditsScrollLine(step));
    ++step;
    kit.Delay(CreditsStepMs);
    if (step > CreditsScrollSteps) step = 1;
    // A click does not stop the credits, but it is taken from the driver
    // all the same: left waiting there it would stand in front of the key
    // that should.
    if (mouse.Present()) mouse.Poll();
  } while (!kit.KeyPressed());
}

void ShowAnalyzerInfo(ScreenPart& program) {
  MessageDialog(program, "\"Ravudodi\" version: 1.5.07", "[Sectors: Yes]  [Files: No]", " [Ravudodi] ", ButtonsOk,
                ButtonOk, program.DefaultDialogFrame);
}

void ShowAuthorInfo(ScreenPart& program) {
  // \x80: the Cyrillic capital A.
  MessageDialog(program, AuthorLine1, AuthorLine2, " [\x80uthor] ", ButtonsOk, ButtonOk,
                program.DefaultDialogFrame);
}

}  // namespace zv::ui
