/*
 * Swaps the text settings for a dialog's own and back again, with a caller-owned state as the only
 * link between the two calls. Opening fills in the cursor, attribute and corners before it asks
 * the toolkit for a window, because both failure paths restore from that same record. The window's
 * id is stored only once the window is on the screen, so closing belongs only after an opening
 * that returned true.
 */
#include "ui/dialog_window.h"

#include <string>

namespace zv::ui {
namespace {

constexpr uint8_t BracketAttribute = 0x4E;  // yellow on red
constexpr uint8_t SquareAttribute = 0x4F;   // bright white on red
constexpr char SmallSquare = '\xFE';

// Takes 1-based coordinates: column 17, row 3 gives 0x0210. The column is not masked, so one above
// 256 would spill into the row's byte.
uint16_t Packed(int column, int row) { return static_cast<uint16_t>(((row - 1) << 8) | (column - 1)); }
int PackedColumn(uint16_t packed) { return (packed & 0xFF) + 1; }
int PackedRow(uint16_t packed) { return (packed >> 8) + 1; }

// Everything but the toolkit window itself, as the opening found it.
void PutBackSettings(toolkit::Toolkit& kit, const DialogWindowState& state) {
  const toolkit::Rect window{PackedColumn(state.WindowUpperLeft), PackedRow(state.WindowUpperLeft),
                             PackedColumn(state.WindowLowerRight), PackedRow(state.WindowLowerRight)};
  kit.crt().Restore(toolkit::TextWindowState{window, state.TextAttribute});
  kit.cursor().Restore(toolkit::CursorState{state.CursorPosition, state.CursorShape});
}

}  // namespace

bool OpenDialogWindow(toolkit::Toolkit& kit, const toolkit::Rect& rect, uint8_t foreground, uint8_t background,
                      std::string_view title, DialogWindowState& state) {
  toolkit::TextWindow& crt = kit.crt();
  const toolkit::CursorState cursor = kit.cursor().Save();
  state.CursorPosition = cursor.position;
  state.CursorShape = cursor.shape;
  // Must be read before the two colour calls below, which change it.
  state.TextAttribute = crt.TextAttr();
  crt.TextColor(foreground);
  crt.TextBackground(background);
  const toolkit::Rect& window = crt.Bounds();
  state.WindowUpperLeft = Packed(window.left, window.top);
  state.WindowLowerRight = Packed(window.right, window.bottom);

  toolkit::WindowSpec spec;
  spec.rect = rect;
  spec.framed = true;
  spec.clear = true;
  // Read back after the colour calls, so this is the dialog's attribute, not the saved one.
  spec.colours = {crt.TextAttr(), crt.TextAttr(), crt.TextAttr()};
  spec.header = std::string(title);
  spec.shadow = true;
  const toolkit::WindowResult made = kit.windows().MakeWindow(spec);
  if (!made) {
    // The caller goes on as if no dialog had been asked for.
    PutBackSettings(kit, state);
    return false;
  }
  if (kit.windows().DisplayWindow(made.id) != toolkit::WindowStatus::Ok) {
    // The window exists by now although it could not be shown, so it has to be given up before the
    // settings go back.
    kit.windows().DisposeWindow(made.id);
    PutBackSettings(kit, state);
    return false;
  }
  state.Window = made.id;

  kit.FastWrite("[ ]", rect.top, rect.left + 2, BracketAttribute);
  // Fills the blank between the brackets: with `rect.left` 17 they stand in columns 19 and 21, the
  // square in 20.
  kit.FastWrite(std::string(1, SmallSquare), rect.top, rect.left + 3, SquareAttribute);
  return true;
}

void CloseDialogWindow(toolkit::Toolkit& kit, const DialogWindowState& state) {
  // The window goes first, so that the recorded settings have the last word over whatever its
  // removal leaves behind.
  kit.windows().DisposeWindow(state.Window);
  PutBackSettings(kit, state);
}

}  // namespace zv::ui
