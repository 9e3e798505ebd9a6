#include "ui/dialog_button.h"

namespace zv::ui {
namespace {

constexpr size_t MaxCaption = 255;  // a caption is a short string

constexpr char FocusMarkLeft = '\x10';   // right-pointing triangle
constexpr char FocusMarkRight = '\x11';  // left-pointing triangle
constexpr char ShadowBelow = '\xDF';     // upper half block
constexpr char ShadowRight = '\xDC';     // lower half block

// Foreground and background as the text-colour calls combine them: the
// foreground keeps its blink bit, the background has three bits.
constexpr uint8_t Colours(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>((foreground & 0x8F) | ((background & 0x07) << 4));
}

}  // namespace

std::string StandardCaption(uint8_t id) {
  switch (id) {
    case ButtonOk:
      return "   Ok   ";
    case ButtonYes:
      return "   Yes  ";
    case ButtonNo:
      return "   No   ";
    case ButtonCancel:
      return " Cancel ";
    default:
      return "";
  }
}

DialogButton::DialogButton(toolkit::Toolkit& kit, std::string_view caption, uint16_t column, uint16_t row,
                           uint8_t id)
    : kit_(kit) {
  Caption = caption.empty() ? StandardCaption(id) : std::string(caption.substr(0, MaxCaption));
  Column = column;
  Row = row;
  Width = static_cast<uint16_t>(Caption.size() + 2);
  Id = id;
  FocusedForeground = 15;
  FocusedBackground = 7;
  NormalForeground = 8;
  NormalBackground = 7;
  UseScreenCoordinates();
  const toolkit::CursorState cursor = kit_.cursor().Save();
  SavedCursorPosition = cursor.position;
  SavedCursorShape = cursor.shape;
  SavedAttribute = kit_.crt().TextAttr();
  SetHitArea();
  Deselect();
}

void DialogButton::Select() {
  Focused = true;
  Draw();
}

void DialogButton::Deselect() {
  Focused = false;
  Draw();
}

void DialogButton::Toggle() {
  Focused = !Focused;
  Draw();
}

bool DialogButton::IsSelected() const { return Focused; }

void DialogButton::TransferData(const DialogButtonSettings& settings) {
  Caption = settings.Caption.substr(0, MaxCaption);
  Focused = settings.Focused;
  Column = settings.Column;
  Row = settings.Row;
  Width = settings.Width;
  Id = settings.Id;
  WindowRelative = settings.WindowRelative;
  FocusedForeground = settings.FocusedForeground;
  FocusedBackground = settings.FocusedBackground;
  NormalForeground = settings.NormalForeground;
  NormalBackground = settings.NormalBackground;
  SetHitArea();
}

void DialogButton::Draw() {
  kit_.cursor().Hide();
  toolkit::TextWindow& crt = kit_.crt();
  const uint8_t remembered = crt.TextAttr();
  GotoButton();
  if (Focused) {
    WriteAt(FocusedLabel(), 0, 0, Colours(FocusedForeground, FocusedBackground));
  } else {
    WriteAt(" " + Caption + " ", 0, 0, Colours(NormalForeground, NormalBackground));
  }
  // The shadow falls on the window: its background, in black.
  DrawShadow(static_cast<uint8_t>(SavedAttribute & 0xF0));
  crt.SetTextAttr(remembered);
}

void DialogButton::Press() {
  // Foreground as the background: whatever is written vanishes into the
  // window.
  const uint8_t blank = static_cast<uint8_t>((SavedAttribute & 0xF0) | ((SavedAttribute >> 4) & 0x07));
  GotoButton();
  if (Focused) WriteAt(FocusedLabel(), 0, 0, blank);
  DrawShadow(blank);
  WriteAt(FocusedLabel(), 1, 0, Colours(FocusedForeground, FocusedBackground));
  kit_.Delay(75);
}

void DialogButton::UseWindowCoordinates() { WindowRelative = true; }

void DialogButton::UseScreenCoordinates() { WindowRelative = false; }

void DialogButton::Done() {
  kit_.cursor().Restore(toolkit::CursorState{SavedCursorPosition, SavedCursorShape});
  kit_.crt().SetTextAttr(SavedAttribute);
}

bool DialogButton::HitTest(int column, int row) const {
  return row == HitArea.Top && column >= HitArea.Left && column <= HitArea.Right;
}

void DialogButton::ScreenCell(int dx, int dy, int& column, int& row) const {
  column = Column + dx;
  row = Row + dy;
  if (WindowRelative) {
    const toolkit::Rect& window = kit_.crt().Bounds();
    column += window.left - 1;
    row += window.top - 1;
  }
}

void DialogButton::GotoButton() {
  if (WindowRelative) {
    kit_.crt().GotoXY(Column, Row);
  } else {
    kit_.cursor().GotoXYAbs(Column, Row);
  }
}

void DialogButton::WriteAt(std::string_view text, int dx, int dy, uint8_t attribute) {
  int column = 0;
  int row = 0;
  ScreenCell(dx, dy, column, row);
  kit_.FastWrite(text, row, column, attribute);
}

void DialogButton::DrawShadow(uint8_t attribute) {
  WriteAt(std::string(Width, ShadowBelow), 1, 1, attribute);
  WriteAt(std::string(1, ShadowRight), Width, 0, attribute);
}

std::string DialogButton::FocusedLabel() const { return FocusMarkLeft + Caption + FocusMarkRight; }

void DialogButton::SetHitArea() {
  HitArea.Left = Column;
  HitArea.Top = Row;
  HitArea.Right = static_cast<uint16_t>(Column + Width - 1);
  HitArea.Bottom = Row;
}

}  // namespace zv::ui
