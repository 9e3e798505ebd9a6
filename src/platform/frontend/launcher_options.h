// The launcher's command line: `zelvanic [OPTION...] [--] [WORD...]`.
// Options start with `--` and come first; the first other word, or every
// word after `--`, belongs to the program and goes into its DOS command
// tail.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace zv::frontend {

struct LauncherOptions {
  enum class Action { Run, NewMachine, Help, Version };
  Action action = Action::Run;
  std::optional<std::filesystem::path> machine;  // none: the default machine folder
  std::filesystem::path new_machine;             // Action::NewMachine
  std::optional<std::string> keys;               // a script file, or "-" for standard input
  bool headless = false;                         // also set by --keys
  std::optional<std::filesystem::path> screens;
  std::string command_tail;                      // the program's words joined by single blanks
};

// A command line the launcher cannot follow; what() says why, for a user.
class OptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `args` without the program name. --help and --version win over what
// follows them.
LauncherOptions ParseLauncherOptions(std::span<const std::string> args);

std::string LauncherHelp();
std::string LauncherVersion();

}  // namespace zv::frontend
