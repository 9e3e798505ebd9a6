#include "ui/dialog_button.h"

namespace zv::ui {
namespace {

constexpr size_t MaxCaption = 255;  // a caption is a short string

constexpr char FocusMarkLeft = '\x10';   // right-pointing triangle
constexpr char FocusMarkRight = '\x11';  // left-pointing triangle
constexpr char ShadowBelow = '\xDF';     // upper half block
constexpr char ShadowRight = '\xDC';     // lower half block

constexpr uint16_t PressMs = 75;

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
    : kit_(kit),
      caption_(caption.empty() ? StandardCaption(id) : std::string(caption.substr(0, MaxCaption))),
      column_(column),
      row_(row),
      width_(static_cast<uint16_t>(caption_.size() + 2)),
      id_(id),
      window_attribute_(kit.crt().TextAttr()) {
  Deselect();
}

void DialogButton::Select() {
  focused_ = true;
  Draw();
}

void DialogButton::Deselect() {
  focused_ = false;
  Draw();
}

void DialogButton::Toggle() {
  focused_ = !focused_;
  Draw();
}

void DialogButton::Draw() {
  kit_.cursor().Hide();
  toolkit::TextWindow& crt = kit_.crt();
  const uint8_t remembered = crt.TextAttr();
  kit_.cursor().GotoXYAbs(column_, row_);
  if (focused_) {
    WriteAt(FocusedLabel(), 0, 0, Colours(FocusedForeground, FocusedBackground));
  } else {
    WriteAt(" " + caption_ + " ", 0, 0, Colours(NormalForeground, NormalBackground));
  }
  // The shadow falls on the window: its background, in black.
  DrawShadow(static_cast<uint8_t>(window_attribute_ & 0xF0));
  crt.SetTextAttr(remembered);
}

void DialogButton::Press() {
  // Foreground as the background: whatever is written vanishes into the
  // window.
  const uint8_t blank = static_cast<uint8_t>((window_attribute_ & 0xF0) | ((window_attribute_ >> 4) & 0x07));
  kit_.cursor().GotoXYAbs(column_, row_);
  if (focused_) WriteAt(FocusedLabel(), 0, 0, blank);
  DrawShadow(blank);
  WriteAt(FocusedLabel(), 1, 0, Colours(FocusedForeground, FocusedBackground));
  kit_.Delay(PressMs);
}

bool DialogButton::HitTest(int column, int row) const {
  return row == row_ && column >= column_ && column <= column_ + width_ - 1;
}

void DialogButton::WriteAt(std::string_view text, int dx, int dy, uint8_t attribute) {
  kit_.FastWrite(text, row_ + dy, column_ + dx, attribute);
}

void DialogButton::DrawShadow(uint8_t attribute) {
  WriteAt(std::string(width_, ShadowBelow), 1, 1, attribute);
  WriteAt(std::string(1, ShadowRight), width_, 0, attribute);
}

std::string DialogButton::FocusedLabel() const { return FocusMarkLeft + caption_ + FocusMarkRight; }

}  // namespace zv::ui
