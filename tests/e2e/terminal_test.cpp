// The program as a user sees it in a real terminal: zelvanic runs in a
// private tmux pane, keys are typed into it, and the pane is read back with
// its colours. Nothing here looks at the program's video memory; what is
// checked is what ncurses actually put on the terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/host_command.h"
#include "e2e/pane_cells.h"
#include "e2e/tmux_session.h"

namespace zv::terminal_test {
namespace {

// Terminal colour numbers as SGR gives them (30 + n, 40 + n; bright 90 + n).
// On a PC, 7 is light grey and 3 brown; a bright colour is the same + 8.
constexpr int Black = 0;
constexpr int Red = 1;
constexpr int Green = 2;
constexpr int Yellow = 3;
constexpr int Blue = 4;
constexpr int White = 7;
constexpr int Bright(int colour) { return colour + 8; }

// Larger than the page on both sides, so that the centring is seen too.
constexpr PaneSize Pane{100, 30};
constexpr int PageLeft = (Pane.columns - 80) / 2;
constexpr int PageTop = (Pane.rows - 25) / 2;

// The program, with the terminal type and locale a user of a common
// terminal has; after it ends the shell says how it ended and keeps the
// pane, so the exit box stays readable. `timeout` only keeps a run that a
// killed test left behind from waiting for keys for ever. The inner shell
// leaves the program's process id in a file before it becomes the program,
// so a test can signal it. The shell's own traps keep a Ctrl-\ or Ctrl-C
// meant for the program from ending the pane; the program gets them with
// their default action, as from an interactive shell.
constexpr const char* RunScript =
    R"(trap : INT QUIT; timeout --foreground 600 sh -c 'echo $$ >"$2"; exec "$0" --machine "$1"' "$0" "$1" "$2";)"
    R"( echo "EXIT=$?"; exec sleep 600)";

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zv-tmux-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

size_t CodePoints(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A cell the test expects, at a 1-based page position as the program
// counts rows and columns.
struct ExpectedCell {
  const char* what;
  int row;
  int column;
  std::string_view text;  // from this cell on
  int foreground;
  int background;
};

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::optional<std::filesystem::path> tmux = FindOnPath("tmux");
    if (!tmux) GTEST_SKIP() << "tmux is not installed; scripts/setup-deps installs it";
    ASSERT_FALSE(scratch_.path().empty()) << "no scratch folder";
    const std::filesystem::path machine = Machine();
    const std::string data_home = "XDG_DATA_HOME=" + (scratch_.path() / "data").string();
    const CommandOutcome made =
        RunCommand({ZV_BINARY, "--new-machine", machine.string()}, EnvironmentWith({data_home}));
    ASSERT_EQ(made.exit_code, 0) << made.err;

    session_ = std::make_unique<TmuxSession>(
        *tmux, scratch_.path() / "tmux.socket", Pane,
        std::vector<std::string>{"env", "TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", data_home, "sh",
                                 "-c", RunScript, ZV_BINARY, machine.string(), ProcessIdFile().string()});
    ASSERT_EQ(session_->Format("#{pane_width}x#{pane_height}"), "100x30");
  }

  std::filesystem::path Machine() const { return scratch_.path() / "machine"; }
  std::filesystem::path ProcessIdFile() const { return scratch_.path() / "zelvanic.pid"; }

  // The program's process, as the pane's shell wrote it down.
  pid_t ProgramProcess() const {
    std::ifstream in(ProcessIdFile());
    pid_t pid = 0;
    in >> pid;
    return pid;
  }

  // The end of a run: the shell's screen back with mouse reports, the
  // cursor and the keypad as they were, and the exit status the shell saw.
  void ExpectEndedWithTheTerminalBack(int code) {
    const std::string status = "EXIT=" + std::to_string(code);
    const PaneWait ended = session_->WaitFor([](const std::string& pane) { return Contains(pane, "EXIT="); });
    ASSERT_TRUE(ended.reached) << "the run did not end; the pane shows:\n" << ended.last;
    EXPECT_TRUE(Contains(ended.last, status)) << ended.last;
    EXPECT_EQ(session_->Format("alternate=#{alternate_on} cursor=#{cursor_flag} mouse=#{mouse_any_flag} "
                               "keypad=#{keypad_flag}"),
              "alternate=0 cursor=1 mouse=0 keypad=0");
  }

  // Waits with colours: `ready` is asked about the text alone, since tmux
  // may put an escape sequence in the middle of any word.
  PaneWait WaitForColoured(const std::function<bool(const std::string&)>& ready) {
    return session_->WaitFor([&](const std::string& pane) { return ready(Plain(pane)); }, true);
  }

  // The start-up screen with the menu open on it, waiting for a key: the
  // help line of the highlighted item is the last thing drawn.
  std::vector<PaneRow> WaitForMenu() {
    const PaneWait menu = WaitForColoured([](const std::string& pane) {
      return Contains(pane, "Active  Int13h:") && Contains(pane, "│ Exit") && Contains(pane, " Information ...");
    });
    EXPECT_TRUE(menu.reached) << "the menu never appeared; the pane shows:\n" << Plain(menu.last);
    return ParsePaneCells(menu.last);
  }

  std::vector<PaneRow> OpenAnalyzer() {
    Send({"I"});
    const PaneWait list = session_->WaitFor([](const std::string& pane) { return Contains(pane, "Analyzer"); });
    EXPECT_TRUE(list.reached) << "I did not open the Info list; the pane shows:\n" << list.last;
    Send({"A"});
    const PaneWait box = WaitForColoured([](const std::string& pane) {
      return Contains(pane, "\"Ravudodi\" version: 1.5.07") && Contains(pane, "[Sectors: Yes]  [Files: No]") &&
             Contains(pane, " [Ravudodi] ") && Contains(pane, "Ok");
    });
    EXPECT_TRUE(box.reached) << "A did not open the analyzer box; the pane shows:\n" << Plain(box.last);
    return ParsePaneCells(box.last);
  }

  std::vector<PaneRow> CloseBox() {
    Send({"Enter"});
    const PaneWait closed = WaitForColoured(
        [](const std::string& pane) { return !Contains(pane, "Ravudodi") && Contains(pane, "Active  Int13h:"); });
    EXPECT_TRUE(closed.reached) << "Enter did not close the box; the pane shows:\n" << Plain(closed.last);
    return ParsePaneCells(closed.last);
  }

  void Send(const std::vector<std::string>& keys) {
    const CommandOutcome sent = session_->SendKeys(keys);
    EXPECT_EQ(sent.exit_code, 0) << sent.err;
  }

  static std::string Plain(const std::string& coloured) {
    std::string text;
    for (const PaneRow& row : ParsePaneCells(coloured)) text += RowText(row) + "\n";
    return text;
  }

  static const PaneCell* PageCell(const std::vector<PaneRow>& rows, int row, int column) {
    const size_t r = static_cast<size_t>(PageTop + row - 1);
    const size_t c = static_cast<size_t>(PageLeft + column - 1);
    if (r >= rows.size() || c >= rows[r].size()) return nullptr;
    return &rows[r][c];
  }

  static void ExpectCells(const std::vector<PaneRow>& rows, const std::vector<ExpectedCell>& cells) {
    for (const ExpectedCell& expected : cells) {
      const PaneCell* cell = PageCell(rows, expected.row, expected.column);
      ASSERT_NE(cell, nullptr) << expected.what << ": nothing at row " << expected.row << ", column "
                               << expected.column;
      const PaneRow& row = rows[static_cast<size_t>(PageTop + expected.row - 1)];
      EXPECT_EQ(RowText(row, static_cast<size_t>(PageLeft + expected.column - 1), CodePoints(expected.text)),
                expected.text)
          << expected.what;
      EXPECT_EQ(cell->foreground, expected.foreground) << expected.what << ": text colour";
      EXPECT_EQ(cell->background, expected.background) << expected.what << ": background";
    }
  }

  // The row and column (0-based, in the pane) where `text` first shows.
  static std::optional<std::pair<size_t, size_t>> Find(const std::vector<PaneRow>& rows, std::string_view text) {
    for (size_t r = 0; r < rows.size(); ++r) {
      const size_t at = RowText(rows[r]).find(text);
      if (at == std::string::npos) continue;
      return std::pair{r, CodePoints(RowText(rows[r]).substr(0, at))};
    }
    return std::nullopt;
  }

  ScratchFolder scratch_;
  std::unique_ptr<TmuxSession> session_;  // killed before the folder goes
};

TEST_F(TerminalTest, ShowsTheStartUpScreenAndTheMenuInTheirColours) {
  const std::vector<PaneRow> rows = WaitForMenu();
  ASSERT_FALSE(HasFailure());

  ASSERT_GT(rows.size(), static_cast<size_t>(PageTop + 24));
  const std::string status_bar = RowText(rows[static_cast<size_t>(PageTop + 24)], static_cast<size_t>(PageLeft));
  const size_t active = status_bar.find("Active  Int13h: F000:EC59");
  ASSERT_NE(active, std::string::npos) << status_bar;
  const int active_column = static_cast<int>(CodePoints(status_bar.substr(0, active))) + 1;

  ExpectCells(rows, {
      {"title bar", 1, 1, " Zelvanic '98", Black, White},
      {"version", 1, 71, "1.50 [034]", Blue, White},
      {"desk", 2, 1, "░░░░", Blue, White},
      {"status bar", 25, active_column, "Active  Int13h:", Black, White},
      {"active int 13h address in the ROM", 25, active_column + 16, "F000:EC59", Green, White},
      {"highlighted menu item", 4, 64, "Info", Bright(Yellow), Green},
      {"rest of the highlighted item", 4, 65, "nfo", Black, Green},
      {"menu item's key letter", 5, 64, "Control", Red, White},
      {"menu item", 6, 64, "Setup", Red, White},
      {"menu item that cannot be chosen", 7, 63, " Scan", Bright(Black), White},
      {"menu item", 8, 64, "Exit", Red, White},
      {"help line", 24, 1, " Information ...", Bright(White), Blue},
  });
}

TEST_F(TerminalTest, OpensTheAnalyzerBoxFromInfoAndClosesItWithEnter) {
  const std::vector<PaneRow> before = WaitForMenu();
  ASSERT_FALSE(HasFailure());
  const std::vector<PaneRow> box = OpenAnalyzer();
  ASSERT_FALSE(HasFailure());

  const auto title = Find(box, " [Ravudodi] ");
  const auto body = Find(box, "\"Ravudodi\" version: 1.5.07");
  const auto second = Find(box, "[Sectors: Yes]  [Files: No]");
  const auto button = Find(box, "►   Ok   ◄");
  const auto corner = Find(box, "╔");
  const auto bottom = Find(box, "╚");
  ASSERT_TRUE(title && body && second && button && corner && bottom) << Plain(session_->CaptureWithColours());
  // One box: the title in its top frame line, the text lines below it in
  // order, the button under them, each line between the frame's sides.
  EXPECT_EQ(title->first, corner->first);
  EXPECT_LT(title->first, body->first);
  EXPECT_EQ(second->first, body->first + 1);
  EXPECT_LT(second->first, button->first);
  EXPECT_LT(button->first, bottom->first);
  EXPECT_TRUE(Contains(RowText(box[title->first]), "╗")) << RowText(box[title->first]);
  for (const size_t r : {body->first, second->first, button->first}) {
    EXPECT_EQ(std::count(box[r].begin(), box[r].end(), PaneCell{"║", Bright(Yellow), Red}), 2)
        << "frame sides of: " << RowText(box[r]);
  }
  const PaneCell& text = box.at(body->first).at(body->second);
  EXPECT_EQ(text.foreground, Bright(White));
  EXPECT_EQ(text.background, Red);

  const std::vector<PaneRow> after = CloseBox();
  ASSERT_FALSE(HasFailure());
  // Closing the box gives the screen back as it was, in the terminal too:
  // also the cells under its shadow, whose character never changed, only
  // their colour. Right of column 61 the Info list is still open.
  const size_t right = static_cast<size_t>(PageLeft + 61);
  int differences = 0;
  std::string first;
  for (size_t r = corner->first; r <= bottom->first + 1; ++r) {
    for (size_t c = corner->second; c < right; ++c) {
      const PaneCell& was = before.at(r).at(c);
      const PaneCell& now = after.at(r).at(c);
      if (was == now) continue;
      if (differences++ == 0) {
        first = "pane row " + std::to_string(r) + ", column " + std::to_string(c) + ": was \"" + was.glyph + "\" " +
                std::to_string(was.foreground) + "/" + std::to_string(was.background) + ", is \"" + now.glyph +
                "\" " + std::to_string(now.foreground) + "/" + std::to_string(now.background);
      }
    }
  }
  EXPECT_EQ(differences, 0) << "first: " << first << "\n" << Plain(session_->CaptureWithColours());
}

TEST_F(TerminalTest, EndsOnAltXWithTheExitBoxAndGivesTheTerminalBack) {
  WaitForMenu();
  ASSERT_FALSE(HasFailure());
  OpenAnalyzer();
  CloseBox();
  ASSERT_FALSE(HasFailure());
  // The program holds the terminal: its own screen, mouse reports and the
  // keypad's cursor-key codes on.
  EXPECT_EQ(session_->Format("alternate=#{alternate_on} mouse=#{mouse_any_flag} keypad=#{keypad_flag}"),
            "alternate=1 mouse=1 keypad=1");

  // Alt-X, as a terminal sends it: Esc and x together.
  Send({"M-x"});
  const PaneWait ended = session_->WaitFor([](const std::string& pane) { return Contains(pane, "EXIT="); });
  ASSERT_TRUE(ended.reached) << "Alt-X did not end the program; the pane shows:\n" << ended.last;

  // What the user is left with: the shell's screen again, the exit box on
  // it where the cursor stood before the run, then the exit status.
  const std::vector<std::string> lines = Lines(ended.last);
  ASSERT_GE(lines.size(), 5u) << ended.last;
  EXPECT_TRUE(StartsWith(lines[0], "┌─") && EndsWith(lines[0], "╖")) << lines[0];
  EXPECT_TRUE(StartsWith(lines[1], "│   Zelvanic '98 for DOS & Windows 95/98   version 1.50 [034]") &&
              EndsWith(lines[1], "║"))
      << lines[1];
  EXPECT_TRUE(StartsWith(lines[2], "╘═") && EndsWith(lines[2], "╝")) << lines[2];
  EXPECT_EQ(CodePoints(lines[0]), CodePoints(lines[1]));
  EXPECT_EQ(CodePoints(lines[2]), CodePoints(lines[1]));
  EXPECT_EQ(lines[3], "Known viruses: [41] Standart sectors: [19]");
  EXPECT_EQ(lines[4], "EXIT=255");
  EXPECT_FALSE(Contains(ended.last, "Active  Int13h:")) << ended.last;

  // A shell left with mouse reports on, a hidden cursor or the keypad in
  // application mode would be unusable.
  EXPECT_EQ(session_->Format("alternate=#{alternate_on} cursor=#{cursor_flag} mouse=#{mouse_any_flag} "
                             "keypad=#{keypad_flag}"),
            "alternate=0 cursor=1 mouse=0 keypad=0");
}

// Two runs on one machine would write its images and tables at once: the
// second is refused while the first holds the folder, and not only by a
// headless run.
TEST_F(TerminalTest, RefusesASecondRunOnTheMachineWhileThisOneRuns) {
  WaitForMenu();
  ASSERT_FALSE(HasFailure());
  const CommandOutcome second = RunCommand({ZV_BINARY, "--machine", Machine().string(), "--headless", "A"},
                                           EnvironmentWith({"XDG_DATA_HOME=" + (scratch_.path() / "data").string()}));
  EXPECT_EQ(second.exit_code, 66);
  EXPECT_EQ(second.err, "zelvanic: " + Machine().string() + ": another run (process " +
                            std::to_string(ProgramProcess()) + ") holds this machine folder; one run at a time\n");
  EXPECT_EQ(second.out, "");
  // The first run goes on as if nothing happened.
  Send({"M-x"});
  ExpectEndedWithTheTerminalBack(255);
}

// Ctrl-\ is a key like any other in cbreak mode, and its SIGQUIT ends the
// run; a closed terminal window sends SIGHUP. Neither may leave the shell
// with the program's screen modes.
TEST_F(TerminalTest, GivesTheTerminalBackWhenCtrlBackslashQuitsTheRun) {
  WaitForMenu();
  ASSERT_FALSE(HasFailure());
  Send({"C-\\"});
  ExpectEndedWithTheTerminalBack(131);
}

TEST_F(TerminalTest, GivesTheTerminalBackWhenTheTerminalHangsUp) {
  WaitForMenu();
  ASSERT_FALSE(HasFailure());
  const pid_t program = ProgramProcess();
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(program, SIGHUP), 0);
  ExpectEndedWithTheTerminalBack(129);
}

}  // namespace
}  // namespace zv::terminal_test
