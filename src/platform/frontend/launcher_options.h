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
#include <vector>

namespace zv::frontend {

struct LauncherOptions {
  enum class Action { Run, NewMachine, Log, Help, Version };
  // How a headless run answers once its key script is used up.
  enum class Answer { None, Default, Yes, No };
  Action action = Action::Run;
  std::optional<std::filesystem::path> machine;  // none: the default machine folder
  std::filesystem::path new_machine;             // Action::NewMachine
  std::optional<std::filesystem::path> disk;     // --disk: the new machine's hard disk image
  std::optional<std::string> keys;               // a script file, or "-" for standard input
  bool headless = false;                         // also set by --keys
  std::optional<std::filesystem::path> screens;
  Answer answer = Answer::None;                  // --answer, implies --headless
  std::optional<std::string> report;             // a file for the JSON report, or "-" for standard output
  bool status = false;                           // exit with the findings' bit mask
  // Launcher options written among the program's words, which the program
  // gets; the launcher warns about each.
  std::vector<std::string> misplaced;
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
