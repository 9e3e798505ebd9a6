// A private tmux server with one pane running a command: a real terminal
// that a test can type into and read back, colours included. The server
// has its own socket and no user configuration, so neither the user's tmux
// nor their ~/.tmux.conf is ever touched, and it is killed with the object.
// The socket is a path of the caller's choosing rather than a name under
// /tmp/tmux-UID, because tmux leaves its socket file behind when killed.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/host_command.h"

namespace zv::terminal_test {

struct PaneSize {
  int columns = 80;
  int rows = 25;
};

// What a wait saw: whether the pane came to the state asked for, and the
// last capture either way, for the failure message.
struct PaneWait {
  bool reached = false;
  std::string last;
};

class TmuxSession {
 public:
  // Starts the server on socket `socket` with one detached pane of
  // `size` (no status line) running `command`. Throws std::runtime_error
  // with tmux's message when it cannot.
  TmuxSession(std::filesystem::path tmux, std::filesystem::path socket, PaneSize size,
              const std::vector<std::string>& command);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys by tmux's names: "I", "Enter", "M-x" (Esc then x, as a terminal
  // sends Alt-X).
  CommandOutcome SendKeys(const std::vector<std::string>& keys) const;
  // The visible pane, one line a row, trailing blanks cut; with colours,
  // the SGR sequences a terminal would need to draw it again.
  std::string Capture() const;
  std::string CaptureWithColours() const;
  // A tmux format expanded for the pane ("#{alternate_on}").
  std::string Format(std::string_view format) const;

  // Captures the pane (with colours when asked) until `ready` holds for the
  // capture. The bound is on the number of looks, never on how fast the
  // program is: it only keeps a broken run from hanging the test.
  PaneWait WaitFor(const std::function<bool(const std::string&)>& ready, bool colours = false) const;

 private:
  CommandOutcome Tmux(std::vector<std::string> args) const;

  std::filesystem::path tmux_;
  std::filesystem::path socket_;
  std::vector<std::string> environment_;
};

}  // namespace zv::terminal_test
