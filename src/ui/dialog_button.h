// The message box's push button: a caption between two focus marks, with a
// half-block shadow below and to the right of it, drawn straight into the
// screen in the colours of the window it stands in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/toolkit/toolkit.h"

namespace zv::ui {

// Button identifiers (DialogButtonId). As a result ButtonNone means the
// dialog's window could not be opened; as a default, no default.
inline constexpr uint8_t ButtonOk = 0;
inline constexpr uint8_t ButtonYes = 1;
inline constexpr uint8_t ButtonNo = 2;
inline constexpr uint8_t ButtonCancel = 3;
inline constexpr uint8_t ButtonNone = 4;

// The settings TransferData takes: the button's fields from Caption to the
// four colours, in the order the button holds them.
struct DialogButtonSettings {
  std::string Caption;
  bool Focused = false;
  uint16_t Column = 1;
  uint16_t Row = 1;
  uint16_t Width = 2;
  uint8_t Id = 0;
  bool WindowRelative = false;
  uint8_t FocusedForeground = 15;
  uint8_t FocusedBackground = 7;
  uint8_t NormalForeground = 8;
  uint8_t NormalBackground = 7;
};

// The cells a click must fall on: the caption's row, from the first focus
// mark to the last; the shadow is not part of the button.
struct ButtonHitArea {
  uint16_t Left = 0;
  uint16_t Top = 0;
  uint16_t Right = 0;
  uint16_t Bottom = 0;
};

class DialogButton {
 public:
  // Init. An empty caption takes the standard one of `id`. Records the
  // cursor and the text attribute as they stand (the dialog makes its
  // buttons inside its open window, so that is the window's colour) and
  // draws the button without the focus.
  DialogButton(toolkit::Toolkit& kit, std::string_view caption, uint16_t column, uint16_t row, uint8_t id);

  // The operations in the order of the object's table of operations.
  virtual void Select();
  virtual void Deselect();
  virtual void Toggle();
  virtual bool IsSelected() const;
  // Takes the settings in place of the button's own and keeps the hit area
  // in step with the new place and width; draws nothing.
  virtual void TransferData(const DialogButtonSettings& settings);
  virtual void Draw();
  // The button going down: label and shadow blanked, the label drawn again
  // one cell to the right over where the shadow was, held for 75 ms.
  virtual void Press();
  virtual void UseWindowCoordinates();
  virtual void UseScreenCoordinates();
  // Puts back the cursor and the text attribute that Init found. The dialog
  // discards its buttons without it: its window's closing restores more.
  virtual void Done();
  virtual ~DialogButton() = default;

  bool HitTest(int column, int row) const;

  // Fields, in the object's order.
  std::string Caption;
  bool Focused = false;
  uint16_t Column = 1;
  uint16_t Row = 1;
  uint16_t Width = 2;
  uint8_t Id = 0;
  bool WindowRelative = false;
  uint8_t FocusedForeground = 15;  // white
  uint8_t FocusedBackground = 7;   // light grey
  uint8_t NormalForeground = 8;    // dark grey
  uint8_t NormalBackground = 7;
  uint16_t SavedCursorPosition = 0;
  uint16_t SavedCursorShape = 0;
  uint8_t SavedAttribute = 0x07;
  ButtonHitArea HitArea;

 private:
  // The screen cell of the button's position `dx` columns right and `dy`
  // rows down from its first cell, absolute or window-relative as the
  // button is set.
  void ScreenCell(int dx, int dy, int& column, int& row) const;
  void GotoButton();
  void WriteAt(std::string_view text, int dx, int dy, uint8_t attribute);
  void DrawShadow(uint8_t attribute);
  std::string FocusedLabel() const;
  void SetHitArea();

  toolkit::Toolkit& kit_;
};

// The caption each button identifier stands for; empty for any other.
std::string StandardCaption(uint8_t id);

}  // namespace zv::ui
