// One control pass: every check the program knows, in a fixed order, each
// shown as a step line in two progress windows. The pass fills
// the snapshot and the SystemTable and leaves the judging to the
// results review that follows it.
#pragma once

#include "platform/toolkit/toolkit.h"
#include "control/control_part.h"

namespace zv::control {

// The two progress windows while a pass has them open.
struct ControlWindows {
  toolkit::WindowId advanced = 0;
  toolkit::WindowId analyze = 0;
};

// Screen rectangles of the two windows, frames included. The analyze
// window's interior (columns 3-38, rows 5-17) is 36 columns by 13 rows: one
// row a step.
inline constexpr toolkit::Rect AdvancedWindowRect{45, 4, 75, 9};
inline constexpr toolkit::Rect AnalyzeWindowRect{2, 4, 39, 18};
inline constexpr uint8_t ProgressWindowColour = 0x1F;

// Where "Check files" puts its final mark: its own row of the analyze
// window, which its dialogs may have moved the cursor away from.
inline constexpr int CheckFilesMarkRow = 16;
inline constexpr int CheckFilesMarkColumn = 36;

// Opens the advanced window, then the analyze window on top of it, both
// shadowed; the analyze window's interior becomes the current text window.
ControlWindows OpenControlWindows(ControlPart& program);
// Closes them again, the top one first; the screen, cursor and text window
// come back as they were before the opening.
void CloseControlWindows(ControlPart& program, const ControlWindows& windows);

// The steps from " Load and check table" to "Check flopy A:", inside open
// control windows, with the skip flags already computed.
void RunControlSteps(ControlPart& program);

// The whole pass: skip flags, windows, steps, windows closed.
void RunControl(ControlPart& program);

// Compares the master boot record read through the BIOS entry with the
// table's reference copy; warns at the first differing byte. Nothing is
// remembered: the review compares again.
void StepMatchingData(ControlPart& program);
void StepCheckFiles(ControlPart& program);
// Skipped (an empty-looking mark) when drive A: is not to be touched.
void StepCheckDriveA(ControlPart& program);

}  // namespace zv::control
