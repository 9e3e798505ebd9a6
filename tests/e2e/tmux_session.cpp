#include "e2e/tmux_session.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace zv::terminal_test {
namespace {

constexpr std::string_view SessionName = "zv";
// About a minute of looking even on a loaded CI machine; a healthy run
// needs a handful.
constexpr int MaxPolls = 1200;
constexpr auto PollInterval = std::chrono::milliseconds(50);

}  // namespace

TmuxSession::TmuxSession(std::filesystem::path tmux, std::filesystem::path socket, PaneSize size,
                         const std::vector<std::string>& command)
    : tmux_(std::move(tmux)),
      socket_(std::move(socket)),
      // tmux refuses to start without a UTF-8 locale, and one started from
      // inside another tmux would otherwise think it was nested.
      environment_(EnvironmentWith({"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TMUX", "TMUX_PANE"})) {
  // The status line goes off before the session exists, so the pane has
  // the whole size from the first moment and the program never sees a
  // resize it did not ask for.
  std::vector<std::string> args = {"start-server", ";", "set-option", "-g", "status", "off", ";",
                                   "new-session",  "-d", "-s", std::string(SessionName),
                                   "-x", std::to_string(size.columns), "-y", std::to_string(size.rows)};
  args.insert(args.end(), command.begin(), command.end());
  const CommandOutcome started = Tmux(args);
  if (started.exit_code != 0) {
    Tmux({"kill-server"});
    throw std::runtime_error("tmux could not start the session: " + started.err);
  }
}

TmuxSession::~TmuxSession() { Tmux({"kill-server"}); }

CommandOutcome TmuxSession::Tmux(std::vector<std::string> args) const {
  std::vector<std::string> argv = {tmux_.string(), "-S", socket_.string(), "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, environment_);
}

CommandOutcome TmuxSession::SendKeys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args = {"send-keys", "-t", std::string(SessionName)};
  args.insert(args.end(), keys.begin(), keys.end());
  return Tmux(args);
}

std::string TmuxSession::Capture() const { return Tmux({"capture-pane", "-p", "-t", std::string(SessionName)}).out; }

std::string TmuxSession::CaptureWithColours() const {
  return Tmux({"capture-pane", "-p", "-e", "-t", std::string(SessionName)}).out;
}

std::string TmuxSession::Format(std::string_view format) const {
  std::string text = Tmux({"display-message", "-p", "-t", std::string(SessionName), std::string(format)}).out;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

PaneWait TmuxSession::WaitFor(const std::function<bool(const std::string&)>& ready, bool colours) const {
  PaneWait wait;
  for (int poll = 0; poll < MaxPolls; ++poll) {
    wait.last = colours ? CaptureWithColours() : Capture();
    if (ready(wait.last)) {
      wait.reached = true;
      return wait;
    }
    std::this_thread::sleep_for(PollInterval);
  }
  return wait;
}

}  // namespace zv::terminal_test
