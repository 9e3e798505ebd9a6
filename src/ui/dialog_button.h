// The message box's push button: a caption between two focus marks, with a
// half-block shadow below and to the right of it, drawn straight into the
// screen in the colours of the window it stands in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/toolkit/colours.h"
#include "platform/toolkit/toolkit.h"

namespace zv::ui {

// Button identifiers (DialogButtonId). As a result ButtonNone means the
// dialog's window could not be opened; as a default, no default.
inline constexpr uint8_t ButtonOk = 0;
inline constexpr uint8_t ButtonYes = 1;
inline constexpr uint8_t ButtonNo = 2;
inline constexpr uint8_t ButtonCancel = 3;
inline constexpr uint8_t ButtonNone = 4;

class DialogButton {
 public:
  // An empty caption takes the standard one of `id`. `column` and `row` are
  // the screen position of the button's first cell. The text attribute as
  // it stands is the colour of the window the button stands in (the dialog
  // makes its buttons inside its open window): the shadow falls on it. The
  // button is drawn without the focus.
  DialogButton(toolkit::Toolkit& kit, std::string_view caption, uint16_t column, uint16_t row, uint8_t id);
  // Leaves the screen, the cursor and the attribute alone: the dialog's
  // window, which the buttons stand in, puts them back when it closes.
  ~DialogButton() = default;
  DialogButton(const DialogButton&) = delete;
  DialogButton& operator=(const DialogButton&) = delete;
  DialogButton(DialogButton&&) = default;

  void Select();
  void Deselect();
  void Toggle();
  bool IsSelected() const { return focused_; }
  // Hides the cursor and leaves the text attribute as it found it.
  void Draw();
  // The button going down: label and shadow blanked, the label drawn again
  // one cell to the right over where the shadow was, held for 75 ms.
  void Press();

  // A click counts on the caption's row, from the first focus mark to the
  // last; the shadow is not part of the button.
  bool HitTest(int column, int row) const;

  const std::string& caption() const { return caption_; }
  uint16_t width() const { return width_; }  // caption + 2
  uint8_t id() const { return id_; }

 private:
  static constexpr uint8_t FocusedForeground = toolkit::White;
  static constexpr uint8_t FocusedBackground = toolkit::LightGrey;
  static constexpr uint8_t NormalForeground = toolkit::DarkGrey;
  static constexpr uint8_t NormalBackground = toolkit::LightGrey;

  void WriteAt(std::string_view text, int dx, int dy, uint8_t attribute);
  void DrawShadow(uint8_t attribute);
  std::string FocusedLabel() const;

  toolkit::Toolkit& kit_;
  std::string caption_;
  uint16_t column_;
  uint16_t row_;
  uint16_t width_;
  uint8_t id_;
  uint8_t window_attribute_;
  bool focused_ = false;
};

// The caption each button identifier stands for; empty for any other.
std::string StandardCaption(uint8_t id);

}  // namespace zv::ui
