/*
 * Writes a step's caption at the text cursor and puts its mark on the screen by position, so a
 * mark can follow later without moving the cursor.
 */
#include "ui/step_line.h"

#include <string>

namespace zv::ui {

void BeginStep(ScreenPart& program, std::string_view caption) { program.kit.crt().Write(caption); }

void MarkStep(ScreenPart& program, Mark mark) {
  toolkit::Cursor& cursor = program.kit.cursor();
  // With the cursor on column 38, after a "]" in 37, the mark goes to 36.
  MarkStepAt(program, cursor.Row(), cursor.Column() - 2, mark);
}

void MarkStepAt(ScreenPart& program, int row, int column, Mark mark) {
  program.kit.FastWrite(std::string(1, MarkCharacter), row, column, MarkAttribute(mark));
}

void WriteAdvancedCaption(ScreenPart& program, int row, std::string_view caption) {
  program.kit.FastWrite(caption, row, AdvancedCaptionColumn, AdvancedCaptionAttribute);
}

}  // namespace zv::ui
