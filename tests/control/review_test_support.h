// What the tests of the results review share: a machine after its first
// run, a review run in menu mode, and readers of the screen and the log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "control/control_run.h"
#include "control/results_review.h"
#include "files/changed_files.h"
#include "files/crc16.h"
#include "lowlevel/dos_runtime.h"
#include "run/configuration.h"
#include "run/log_file.h"
#include "support/test_machine.h"
#include "ui/message_dialog.h"

namespace zv::testing::review {

inline constexpr uint8_t Green = 0x7A;   // light green on the window's grey
inline constexpr uint8_t Red = 0x74;     // red on grey
inline constexpr uint8_t Cyan = 0x73;    // cyan on grey
inline constexpr uint8_t Window = 0x70;  // black on grey

// A clock that starts on a Wednesday, so that the table's date is known.
inline constexpr std::string_view ClockLine = "start = \"1998-06-03T10:00:00\"";

// Screen bytes as the program wrote them (code page 866).
inline std::string ScreenBytes(const TestRun& run, int row, int column, int count) {
  std::string bytes;
  for (int c = column; c < column + count; ++c) bytes += static_cast<char>(run.Char(row, c));
  return bytes;
}

inline std::string ReadText(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The texts of the log's lines (date and time cut off) from the last
// "# Log file open" on: what the last run logged.
inline std::vector<std::string> LastRunLog(const TestMachine& machine) {
  std::istringstream in(ReadText(machine.Home("VI98.LOG")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 20) continue;
    std::string text = line.substr(20);
    if (text == "# Log file open") lines.clear();
    lines.push_back(text);
  }
  return lines;
}

inline bool Contains(const std::vector<std::string>& lines, std::string_view text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

inline bool AnyStartsWith(const std::vector<std::string>& lines, std::string_view start) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
}

// A machine that has had its first automatic run: configuration, system
// table and file table exist. The Enter answers the first run's offer to
// build the file table.
inline void FirstRun(const TestMachine& machine) { ASSERT_EQ(RunWholeProgram(machine, "A", "Enter").exit_code, 255); }

// The start-up pieces a review needs, a control pass, and then the review
// in menu mode unless the test says otherwise, with the keys of the script.
class ReviewRun {
 public:
  explicit ReviewRun(const TestMachine& machine, std::string_view keys = "") : run_(machine, keys) {
    Program& p = program();
    PrepareLikeStartUp(run_);
    run_.kit().cursor().Hide();
    files::BuildCrcTable(p);
    const lowlevel::DosDate today = lowlevel::GetDate(run_.pc());
    p.StartDate = {today.year, today.month, today.day, today.weekday};
    // The entry is the configuration's to give, as in a real start-up.
    p.BiosEntry = {};
    run::LoadConfiguration(p);
    run::OpenLog(p);
  }
  ~ReviewRun() {
    if (program().LogFile && program().LogFile->IsOpen()) program().LogFile->Close();
  }

  Program& program() { return run_.program(); }
  TestRun& run() { return run_; }

  void Pass() { control::RunControl(program()); }
  // True when the review came back; false when it waited for a key that
  // the script no longer had (the screen then shows it as it waits).
  bool Review() {
    try {
      control::ShowResults(program());
      return true;
    } catch (const MachineHalt&) {
      return false;
    }
  }

 private:
  TestRun run_;
};

struct ExpectedText {
  int row;
  int column;
  std::string text;
  uint8_t attribute;  // of the text's first cell
};

// A list written by the test, standing where the check leaves it.
inline void WriteChangedList(const TestMachine& machine, const std::vector<files::ChangedFileEntry>& entries) {
  std::vector<uint8_t> bytes;
  for (const files::ChangedFileEntry& entry : entries) {
    const files::ChangedFileRecord record = files::EncodeChangedFileRecord(entry);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  WriteFileBytes(machine.OnC("VI98F.TMP"), bytes);
}

inline files::ChangedFileEntry Entry(const std::string& path, int32_t old_size, int32_t new_size, uint16_t old_crc,
                                     uint16_t new_crc, bool deleted = false) {
  return {path, old_size, new_size, old_crc, new_crc, deleted};
}

}  // namespace zv::testing::review
