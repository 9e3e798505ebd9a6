#include "ui/message_dialog.h"

#include <vector>

#include "lowlevel/dos_runtime.h"
#include "platform/toolkit/text_strings.h"
#include "ui/dialog_window.h"

namespace zv::ui {
namespace {

constexpr int ButtonIds = 4;  // bits 0 to 3 of a set

// One element of the dialog's button array: the button and the identifier
// the answer is read from.
struct DialogEntry {
  DialogEntry(toolkit::Toolkit& kit, uint16_t column, uint16_t row, uint8_t id_in)
      : button(kit, "", column, row, id_in), id(id_in) {}
  DialogButton button;
  uint8_t id;
};

// First cells of one, two or three buttons, from the window's middle
// column.
std::vector<int> ButtonColumns(int middle, size_t count) {
  switch (count) {
    case 1:
      return {middle - 4};
    case 2:
      return {middle - 10, middle + 2};
    default:
      return {middle - 16, middle - 4, middle + 8};
  }
}

// `last_row` is the window row just above the buttons. A line too long for
// the rows left above them is cut where it would reach them: running on
// would write over the buttons, and past the window's end scroll them away
// from where a click finds them.
void WriteBodyLine(toolkit::TextWindow& crt, const std::string& line, int field, int last_row) {
  const int rows_left = last_row - crt.WhereY() + 1;
  if (rows_left <= 0) return;
  std::string text = toolkit::Center(line, field);
  const int room = rows_left * crt.Bounds().Width() - (crt.WhereX() - 1);
  if (static_cast<int>(text.size()) > room) text.resize(static_cast<size_t>(room));
  crt.Write(text);
  // A line that filled the row to the window's edge has taken the cursor
  // to the next row already; a longer one wrapped and stopped part way.
  if (crt.WhereX() != 1) crt.Write("\r\n");
}

}  // namespace

void InitMessageDialog(ScreenPart& program) { program.DialogBodyProc = WriteDialogBody; }

DialogFrame WidenedDialogFrame(const DialogFrame& frame) {
  DialogFrame own = frame;
  int left = own.Left;
  int right = own.Right;
  while (right - left < MinDialogSpanColumns) {
    if (left > 1) --left;
    if (right < 78) ++right;
  }
  int top = own.Top;
  int bottom = own.Bottom;
  while (bottom - top < MinDialogSpanRows) {
    if (top > 1) --top;
    if (bottom < 24) ++bottom;
  }
  own.Left = static_cast<uint8_t>(left);
  own.Right = static_cast<uint8_t>(right);
  own.Top = static_cast<uint8_t>(top);
  own.Bottom = static_cast<uint8_t>(bottom);
  return own;
}

uint8_t MessageDialog(ScreenPart& program, std::string_view line1, std::string_view line2, std::string_view title,
                      uint8_t buttons, uint8_t default_button, const DialogFrame& frame) {
  toolkit::Toolkit& kit = program.kit;
  toolkit::Mouse& mouse = kit.mouse();

  const DialogFrame own = WidenedDialogFrame(frame);
  const int middle = own.Left + (own.Right - own.Left) / 2;
  if (default_button >= 8 || (buttons & (1u << default_button)) == 0) default_button = ButtonNone;

  std::vector<uint8_t> ids;
  for (uint8_t id = 0; id < ButtonIds; ++id) {
    if ((buttons & (1u << id)) != 0) ids.push_back(id);
  }
  // No button, or every one: the caller's mistake, which the run time
  // stops on (the main line reports it and ends the run).
  if (ids.empty() || ids.size() == ButtonIds) throw lowlevel::RunTimeError(0);

  DialogWindowState window;
  const toolkit::Rect rect{own.Left, own.Top, own.Right, own.Bottom};
  if (!OpenDialogWindow(kit, rect, static_cast<uint8_t>(own.WindowColour & 0x0F),
                        static_cast<uint8_t>(own.WindowColour >> 4), title, window)) {
    return ButtonNone;
  }

  const int row = own.Bottom - 2;
  const std::vector<int> columns = ButtonColumns(middle, ids.size());
  std::vector<DialogEntry> entries;
  entries.reserve(ids.size());
  size_t current = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    entries.emplace_back(kit, static_cast<uint16_t>(columns[i]), static_cast<uint16_t>(row), ids[i]);
    entries.back().button.Draw();
    if (ids[i] == default_button) current = i;
  }
  entries[current].button.Select();

  if (mouse.Present()) {
    if (!mouse.EventHandlerInstalled()) mouse.InstallEventHandler();
    mouse.ShowPointer();
  }

  // A copy: a body may put another procedure in place while it runs.
  const DialogBody body = program.DialogBodyProc ? program.DialogBodyProc : DialogBody(WriteDialogBody);
  body(program, std::string(line1), std::string(line2), own);

  const size_t count = entries.size();
  auto move_focus = [&](size_t to) {
    const toolkit::Mouse::PointerHidden hidden(mouse);
    entries[current].button.Deselect();
    current = to;
    entries[current].button.Select();
  };
  for (bool chosen = false; !chosen;) {
    const toolkit::InputEvent event = kit.WaitEvent(toolkit::EventSource::KeysAndMouse);
    switch (toolkit::NormalizeKey(event.code)) {
      case toolkit::KeyUp:
      case toolkit::KeyLeft:
        move_focus((current + count - 1) % count);
        break;
      case toolkit::KeyDown:
      case toolkit::KeyRight:
        move_focus((current + 1) % count);
        break;
      case toolkit::KeyEnter: {
        const toolkit::Mouse::PointerHidden hidden(mouse);
        entries[current].button.Press();
        chosen = true;
        break;
      }
      case toolkit::MouseLeft:
        for (size_t i = 0; i < count && !chosen; ++i) {
          if (!entries[i].button.HitTest(event.column, event.row)) continue;
          const toolkit::Mouse::PointerHidden hidden(mouse);
          for (DialogEntry& entry : entries) entry.button.Deselect();
          current = i;
          entries[current].button.Select();
          entries[current].button.Press();
          chosen = true;
        }
        break;
      default:
        break;  // Escape too: only a button closes the box
    }
  }

  CloseDialogWindow(kit, window);
  if (mouse.Present()) mouse.HidePointer();
  return entries[current].id;
}

void WriteDialogBody(ScreenPart& program, const std::string& line1, const std::string& line2,
                     const DialogFrame& frame) {
  toolkit::TextWindow& crt = program.kit.crt();
  crt.GotoXY(1, 2);
  crt.SetTextAttr(frame.TextColour);
  const int field = frame.Right - frame.Left - 1;
  const int last_row = (frame.Bottom - 2) - frame.Top - 1;
  WriteBodyLine(crt, line1, field, last_row);
  WriteBodyLine(crt, line2, field, last_row);
}

}  // namespace zv::ui
