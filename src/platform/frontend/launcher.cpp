#include "platform/frontend/launcher.h"

#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <system_error>
#include <vector>

#include "lowlevel/platform.h"
#include "platform/frontend/dumping_console.h"
#include "platform/frontend/headless_console.h"
#include "platform/frontend/interrupt_signal.h"
#include "platform/frontend/key_script.h"
#include "platform/frontend/launcher_options.h"
#include "platform/frontend/screen_dump.h"
#include "platform/frontend/screen_text.h"
#include "platform/frontend/terminal_console.h"
#include "platform/machine/default_machine_folder.h"
#include "platform/machine/load_machine.h"
#include "platform/machine/machine_error.h"
#include "platform/machine/new_machine.h"
#include "platform/pc/virtual_pc.h"

namespace zv::frontend {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> FontBesideExecutable(const LauncherHost& host) {
  const fs::path font = host.executable_folder / "vi98.fnt";
  std::error_code error;
  if (!host.executable_folder.empty() && fs::is_regular_file(font, error)) return font;
  return std::nullopt;
}

// The script's text, from its file or standard input; nothing when it
// cannot be read.
std::optional<std::string> ReadKeyScript(const std::string& name, const LauncherHost& host) {
  std::ostringstream text;
  if (name == "-") {
    text << host.in.rdbuf();
    return text.str();
  }
  std::error_code error;
  if (fs::is_directory(name, error)) return std::nullopt;
  std::ifstream file(name, std::ios::binary);
  if (!file) return std::nullopt;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return text.str();
}

bool EmptyOrMissing(const fs::path& folder) {
  std::error_code error;
  if (!fs::exists(folder, error)) return true;
  return fs::is_directory(folder, error) && fs::is_empty(folder, error);
}

struct RunResult {
  int code = 0;
  std::string message;            // for standard error, empty when there is none
  std::vector<std::string> rows;  // the last screen's text
};

RunResult RunOnMachine(const machine::MachineConfig& config, pc::Console& console, const std::string& tail,
                       const ProgramEntry& program) {
  RunResult result;
  std::optional<pc::VirtualPc> pc;
  // Powering on opens the images and files machine.toml names; one that
  // cannot be used makes the folder unusable, whatever the exception.
  try {
    pc.emplace(config, console, tail);
  } catch (const std::exception& error) {
    return {ExitMachineUnusable, std::string("zelvanic: ") + error.what(), {}};
  }
  try {
    program(*pc);
  } catch (const ProgramEnd& end) {
    result.code = end.code();
  } catch (const MachineHalt& halt) {
    if (halt.reason() == MachineHalt::Reason::InputExhausted) {
      result.code = ExitInputExhausted;
      result.message = "zelvanic: key script used up while the program waits for a key";
    } else {
      result.code = ExitInterrupted;
      result.message = "zelvanic: interrupted";
    }
  } catch (const std::exception& error) {
    result.code = ExitInternalError;
    result.message = std::string("zelvanic: ") + error.what();
  }
  // The final picture is due however the run ended, so a script that ran
  // out still leaves the screen it stopped on.
  try {
    pc->ShowFinal();
  } catch (const std::exception& error) {
    result.code = ExitInternalError;
    result.message = std::string("zelvanic: ") + error.what();
  }
  result.rows = NonBlankRows(pc->Screen());
  return result;
}

}  // namespace

int RunLauncher(std::span<const std::string> args, const LauncherHost& host, const ProgramEntry& program) {
  LauncherOptions options;
  try {
    options = ParseLauncherOptions(args);
  } catch (const OptionError& error) {
    host.err << "zelvanic: " << error.what() << "\nTry 'zelvanic --help' for the options.\n";
    return ExitBadOptions;
  }

  switch (options.action) {
    case LauncherOptions::Action::Help:
      host.out << LauncherHelp();
      return 0;
    case LauncherOptions::Action::Version:
      host.out << LauncherVersion();
      return 0;
    case LauncherOptions::Action::NewMachine:
      try {
        machine::MakeNewMachine(options.new_machine, FontBesideExecutable(host));
        return 0;
      } catch (const std::exception& error) {
        host.err << "zelvanic: " << error.what() << '\n';
        return ExitMachineUnusable;
      }
    case LauncherOptions::Action::Run:
      break;
  }

  std::vector<pc::InputEvent> script;
  if (options.keys) {
    auto text = ReadKeyScript(*options.keys, host);
    if (!text) {
      host.err << "zelvanic: cannot read the key script " << *options.keys << '\n';
      return ExitBadOptions;
    }
    try {
      script = ParseKeyScript(*text);
    } catch (const KeyScriptError& error) {
      host.err << "zelvanic: " << *options.keys << ": " << error.what() << '\n';
      return ExitBadOptions;
    }
  }

  std::optional<ScreenDumper> dumper;
  if (options.screens) {
    try {
      dumper.emplace(*options.screens);
    } catch (const fs::filesystem_error& error) {
      host.err << "zelvanic: cannot make the screen folder " << options.screens->string() << ": "
               << error.code().message() << '\n';
      return ExitBadOptions;
    }
  }

  machine::MachineConfig config;
  try {
    fs::path folder;
    if (options.machine) {
      folder = *options.machine;
    } else {
      folder = machine::DefaultMachineFolder(host.environment);
      if (EmptyOrMissing(folder)) {
        machine::MakeNewMachine(folder, FontBesideExecutable(host));
        host.err << "zelvanic: made a new machine in " << folder.string() << '\n';
      }
    }
    config = machine::LoadMachine(folder);
  } catch (const std::exception& error) {
    host.err << "zelvanic: " << error.what() << '\n';
    return ExitMachineUnusable;
  }

  // Installed before the terminal is taken over, so that ncurses leaves
  // SIGINT and SIGTERM to us.
  InterruptGuard interrupt_guard;
  std::unique_ptr<TerminalConsole> terminal;
  std::unique_ptr<pc::Console> headless;
  pc::Console* console = nullptr;
  if (host.terminal && !options.headless) {
    try {
      terminal = std::make_unique<TerminalConsole>(interrupt_guard);
    } catch (const std::exception& error) {
      host.err << "zelvanic: " << error.what() << "; --headless runs without one\n";
      return ExitBadOptions;
    }
    console = terminal.get();
  } else {
    headless = std::make_unique<HeadlessConsole>(std::move(script));
    console = headless.get();
  }
  std::optional<DumpingConsole> dumping;
  if (dumper) console = &dumping.emplace(*console, *dumper);

  RunResult result;
  try {
    result = RunOnMachine(config, *console, options.command_tail, program);
  } catch (...) {
    if (terminal) terminal->Restore();
    throw;
  }
  if (terminal) terminal->Restore();

  // What DOS leaves on the screen when a program ends stays readable after
  // the run, in the shell's own scrollback.
  for (const auto& row : result.rows) host.out << row << '\n';
  host.out.flush();
  if (!result.message.empty()) host.err << result.message << '\n';
  return result.code;
}

}  // namespace zv::frontend
