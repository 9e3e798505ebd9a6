/*
 * Runs the steps of one control pass against a shared ControlPart and shows each as it goes.
 * RunControl wraps RunControlSteps in the flags and windows that the steps rely on. Within the
 * pass, old reads are forgotten, the stored table is loaded, the capture steps read the system
 * areas, and only then is the stored boot record matched with the one just read. Steps of the
 * analyze window draw at the cursor, so their order is also the order of their lines on screen.
 */
#include "control/control_run.h"

#include <algorithm>
#include <span>

#include "ui/step_line.h"
#include "control/system_table.h"
#include "files/drive_a_check.h"
#include "files/file_check.h"
#include "control/capture_steps.h"
#include "run/switches.h"

namespace zv::control {

using ui::BeginStep;
using ui::Mark;
using ui::MarkStep;
using ui::MarkStepAt;
using ui::StepCaptionColour;

namespace {

toolkit::WindowSpec ProgressWindow(const toolkit::Rect& rect, const char* header) {
  toolkit::WindowSpec spec;
  spec.rect = rect;
  spec.framed = true;
  spec.clear = true;
  spec.colours = {ProgressWindowColour, ProgressWindowColour, ProgressWindowColour};
  spec.header = header;
  spec.shadow = true;
  return spec;
}

}  // namespace

ControlWindows OpenControlWindows(ControlPart& program) {
  toolkit::WindowStack& stack = program.kit.windows();
  ControlWindows windows;
  windows.advanced = stack.OpenWindow(ProgressWindow(AdvancedWindowRect, "[ Advanced analyze ]")).id;
  windows.analyze = stack.OpenWindow(ProgressWindow(AnalyzeWindowRect, "[ Analyze disk ]")).id;
  return windows;
}

void CloseControlWindows(ControlPart& program, const ControlWindows& windows) {
  toolkit::WindowStack& stack = program.kit.windows();
  // Zero is the value a ControlWindows starts with and stands for no window to dispose of.
  if (windows.analyze != 0) stack.DisposeWindow(windows.analyze);
  if (windows.advanced != 0) stack.DisposeWindow(windows.advanced);
}

void StepMatchingData(ControlPart& program) {
  BeginStep(program, "  Matching data                  [ ]");
  // A BIOS copy this pass did not read is no match and no change.
  if (!program.Snapshot.MbrBiosRead) {
    MarkStep(program, Mark::Off);
    return;
  }
  const bool equal = TableMbrEquals(program, program.Snapshot.MbrBios);
  MarkStep(program, equal ? Mark::Ok : Mark::Warn);
}

void StepCheckFiles(ControlPart& program) {
  BeginStep(program, "  Check files                    [ ]");
  // The check can take long and opens dialogs of its own: show it running.
  MarkStep(program, Mark::Busy);
  files::CheckFiles(program);
  // Ok here means that the check has run to its end; nothing CheckFiles found is looked at.
  MarkStepAt(program, CheckFilesMarkRow, CheckFilesMarkColumn, Mark::Ok);
}

void StepCheckDriveA(ControlPart& program) {
  BeginStep(program, "  Check flopy A:                 [ ]");
  if (program.SkipDriveA) {
    MarkStep(program, Mark::Off);
    return;
  }
  files::CheckDriveA(program);
}

void RunControlSteps(ControlPart& program) {
  program.kit.crt().TextColor(StepCaptionColour);
  // Must come before the captures: a MbrBiosRead left from the last pass would let
  // StepMatchingData judge an old sector.
  program.Snapshot.ForgetReads();
  LoadSystemTable(program);
  StepInternalBase(program);
  StepMbrBios(program);
  StepMbrInt13(program);
  StepMbrInt25(program);
  // Can end the run with critical error 170, in which case none of the steps below takes place.
  StepIdeAndStealth(program);
  StepMemory(program);
  StepMbrStealth(program);
  StepFlash(program);
  StepBootBios(program);
  StepBootInt13(program);
  StepBootStealth(program);
  StepCmos(program);
  // Needs the table of the first step and the BIOS read of the third.
  StepMatchingData(program);
  StepCheckFiles(program);
  StepCheckDriveA(program);
}

void RunControl(ControlPart& program) {
  // The menu may have changed the toggles since the last pass.
  run::ComputeSkipFlags(program);
  const ControlWindows windows = OpenControlWindows(program);
  RunControlSteps(program);
  CloseControlWindows(program, windows);
}

}  // namespace zv::control
