// The line every step of a control pass is drawn as: a caption ending in
// "[ ]", and later a check mark between the brackets whose colour tells how
// the step went. Steps in the analyze window write at the text cursor; the
// advanced window's lines and steps whose own dialogs move the cursor write
// at fixed screen positions.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/screen_part.h"

namespace zv::ui {

// Each state is the attribute its mark is drawn in, all on the blue of the
// progress windows.
enum class Mark : uint8_t {
  Ok = 0x1A,     // light green: done, nothing found
  Off = 0x10,    // black, so the brackets look empty: skipped or failed
  Warn = 0x1C,   // light red: done with a finding
  Alarm = 0x14,  // red: an active stealth virus
  Busy = 0x9A,   // blinking light green: still running
};

inline constexpr uint8_t MarkAttribute(Mark mark) { return static_cast<uint8_t>(mark); }

// "√" in the screen's code page 866 font.
inline constexpr char MarkCharacter = '\xFB';

// The text colour of the analyze window's captions: yellow.
inline constexpr uint8_t StepCaptionColour = 14;

// Captions of the advanced window start here, in yellow on blue; their
// marks sit in MarkColumnAdvanced, between the brackets that end them.
inline constexpr int AdvancedCaptionColumn = 47;
inline constexpr int MarkColumnAdvanced = 72;
inline constexpr uint8_t AdvancedCaptionAttribute = 0x1E;

// Writes the caption at the cursor in the current text colour, without a
// line end, so the cursor rests just after its "]".
void BeginStep(ScreenPart& program, std::string_view caption);

// Puts the mark two columns left of the cursor, between the brackets just
// written; the cursor stays where it is.
void MarkStep(ScreenPart& program, Mark mark);

// Puts the mark at a screen position (1-based row and column).
void MarkStepAt(ScreenPart& program, int row, int column, Mark mark);

// A caption of the advanced window, on the given screen row.
void WriteAdvancedCaption(ScreenPart& program, int row, std::string_view caption);

}  // namespace zv::ui
