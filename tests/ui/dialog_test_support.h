// Runs for the message box's tests: a machine in text mode 3 with the
// double-line frame set and the dialog module initialised, as start-up
// leaves it, over a background that shows whatever the dialog leaves
// behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_machine.h"
#include "ui/message_dialog.h"

namespace zv::testing {

inline constexpr uint8_t BackgroundChar = 0xB0;
inline constexpr uint8_t BackgroundAttr = 0x71;

inline std::unique_ptr<TestRun> StartDialogRun(const TestMachine& machine, std::string_view keys) {
  auto run = std::make_unique<TestRun>(machine, keys);
  run->kit().Initialize();
  PrepareLikeStartUp(*run);
  // The message box is tested by itself, with no home folder or disk entry
  // for it to lean on.
  run->program().HomeDir.clear();
  run->program().BiosEntry = {};
  run->kit().screen().Fill(toolkit::FullScreen, BackgroundChar, BackgroundAttr);
  return run;
}

// Cells `count` wide from (row, column) as code-page bytes.
inline std::string Cells(TestRun& run, int row, int column, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) text += static_cast<char>(run.Char(row, c));
  return text;
}

inline std::vector<uint8_t> VideoBytes(TestRun& run) {
  const auto cells = run.pc().Screen().cells;
  return std::vector<uint8_t>(cells.begin(), cells.end());
}

// The dialog shown and left waiting: the key script runs out inside it.
// Returns false when it returned instead.
inline bool LeaveWaiting(TestRun& run, std::string_view line1, std::string_view line2, std::string_view title,
                         uint8_t buttons, uint8_t default_button, const ui::DialogFrame& frame) {
  try {
    ui::MessageDialog(run.program(), line1, line2, title, buttons, default_button, frame);
  } catch (const MachineHalt& halt) {
    return halt.reason() == MachineHalt::Reason::InputExhausted;
  }
  return false;
}

}  // namespace zv::testing
