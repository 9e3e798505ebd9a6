// Watches a run for its report, in front of any console: the results
// screen each time it is shown (headless, the virtual PC shows every
// screen the program makes on its way, so the results of an automatic
// pass are seen although it never waits there), the list of changed files
// while that screen stands (the program deletes the list before it
// closes), and the questions it waited at. Everything else passes to the
// console behind it unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/frontend/program_knowledge.h"
#include "platform/frontend/console_filter.h"

namespace zv::frontend {

class RunWatch final : public ConsoleFilter {
 public:
  // `read_changed_files` gives the changed-file list as it stands on the
  // host (empty when there is none).
  RunWatch(pc::Console& inner, std::function<std::vector<ChangedFileReport>()> read_changed_files)
      : ConsoleFilter(inner), read_changed_files_(std::move(read_changed_files)) {}

  void Show(const pc::ScreenView& screen, pc::ShowReason reason) override;

  // The results screen as it was last shown: 25 rows of UTF-8, trailing
  // blanks cut; nothing when the run never reached it.
  std::optional<std::vector<std::string>> ResultsScreen() const;
  // Its window alone (rows 3-22, columns 3-77), for people; empty when
  // never shown.
  std::vector<std::string> ResultsWindow() const;
  // The changed files the last results screen was about.
  const std::vector<ChangedFileReport>& ChangedFiles() const { return changed_files_; }
  // The first line of every question the program waited at, in order.
  const std::vector<std::string>& Questions() const { return questions_; }

  // The machine was reset: what the program showed and asked before
  // belongs to a run that is gone, and the findings are the new run's.
  void Restart();

 private:
  static constexpr size_t CellBytes = 4000;
  static constexpr size_t RowBytes = 160;

  // 0-based, the last ones excluded; trailing blanks cut.
  std::vector<std::string> Rows(int first_row, int last_row, int first_column, int last_column) const;
  bool HeaderShowsResults(const pc::ScreenView& screen);

  std::function<std::vector<ChangedFileReport>()> read_changed_files_;
  bool showing_results_ = false;
  // The results header's row as last looked at, and what it showed.
  std::array<uint8_t, RowBytes> header_row_{};
  bool header_seen_ = false;
  bool header_shows_results_ = false;
  std::optional<std::array<uint8_t, CellBytes>> results_;
  std::vector<ChangedFileReport> changed_files_;
  std::vector<std::string> questions_;
};

// Whether the screen shows the results window of a control pass.
bool ShowsResults(const pc::ScreenView& screen);

}  // namespace zv::frontend
