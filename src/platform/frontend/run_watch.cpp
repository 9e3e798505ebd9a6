#include "platform/frontend/run_watch.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/frontend/screen_question.h"
#include "platform/frontend/screen_text.h"

namespace zv::frontend {
namespace {

// The results window's header in its top frame line, row 3.
constexpr std::string_view ResultsHeader = " Results of check ";
constexpr int ResultsHeaderRow = 2;

// The file line of the results, row 16: written late in the review, so a
// window without it has just been opened for a new pass.
constexpr std::string_view FileLine = " (FILE) Files analyze";
constexpr int FileLineRow = 15;


}  // namespace

bool ShowsResults(const pc::ScreenView& screen) { return ScreenRowHas(screen, ResultsHeaderRow, ResultsHeader); }

// Headless, every screen the program makes is shown, one for each file the
// check reaches: the header row is looked at again only when it changed.
bool RunWatch::HeaderShowsResults(const pc::ScreenView& screen) {
  if (screen.cells.size() < CellBytes) return ShowsResults(screen);
  const auto row = screen.cells.subspan(ResultsHeaderRow * RowBytes, RowBytes);
  if (header_seen_ && std::equal(row.begin(), row.end(), header_row_.begin())) return header_shows_results_;
  std::copy(row.begin(), row.end(), header_row_.begin());
  header_seen_ = true;
  header_shows_results_ = ShowsResults(screen);
  return header_shows_results_;
}

void RunWatch::Show(const pc::ScreenView& screen, pc::ShowReason reason) {
  if (HeaderShowsResults(screen)) {
    // The windows of the file review cover the header for a while, and the
    // list is gone when they close: a list read then is kept unless a new
    // pass opens the window afresh.
    if (!showing_results_) {
      auto files = read_changed_files_();
      if (!files.empty() || !ScreenRowHas(screen, FileLineRow, FileLine)) changed_files_ = std::move(files);
    }
    showing_results_ = true;
    results_.emplace();
    std::copy_n(screen.cells.begin(), CellBytes, results_->begin());
  } else {
    showing_results_ = false;
  }
  if (reason == pc::ShowReason::Blocking) {
    if (const auto question = FindQuestion(screen)) questions_.push_back(question->line1);
  }
  inner_.Show(screen, reason);
}

void RunWatch::Restart() {
  showing_results_ = false;
  results_.reset();
  changed_files_.clear();
  questions_.clear();
}

std::vector<std::string> RunWatch::Rows(int first_row, int last_row, int first_column, int last_column) const {
  std::vector<std::string> rows;
  if (!results_) return rows;
  pc::ScreenView view;
  view.cells = *results_;
  for (int row = first_row; row < last_row; ++row) {
    int last = last_column;
    while (last > first_column && ScreenCell(view, row, last - 1, 0) == ' ') --last;
    rows.push_back(ScreenCellsText(view, row, first_column, last));
  }
  return rows;
}

std::optional<std::vector<std::string>> RunWatch::ResultsScreen() const {
  if (!results_) return std::nullopt;
  return Rows(0, ScreenRows, 0, ScreenColumns);
}

std::vector<std::string> RunWatch::ResultsWindow() const { return Rows(2, 22, 2, 77); }

}  // namespace zv::frontend
