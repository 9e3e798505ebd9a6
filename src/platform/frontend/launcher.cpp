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
#include "platform/frontend/run_report.h"
#include "platform/frontend/machine_survey.h"
#include "platform/frontend/run_watch.h"
#include "platform/frontend/screen_answerer.h"
#include "platform/frontend/user_disk_file.h"
#include "platform/frontend/screen_question.h"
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
#include "platform/machine/machine_lock.h"
#include "platform/machine/new_machine.h"
#include "platform/pc/input_queue_answer.h"
#include "platform/pc/disk_backups.h"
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

// No script a person writes comes near this; a bigger one is a mistake
// (a device, a disk image) that would otherwise be read until memory runs
// out.
constexpr size_t MaxKeyScriptBytes = 1 << 20;

struct KeyScriptText {
  std::optional<std::string> text;  // nothing when it cannot be read
  bool too_large = false;
};

std::string ReadAtMost(std::istream& in, size_t limit) {
  std::string text;
  char chunk[65536];
  while (text.size() <= limit && in.read(chunk, sizeof chunk).gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
  }
  return text;
}

// The script's text, from its file or standard input.
KeyScriptText ReadKeyScript(const std::string& name, const LauncherHost& host) {
  std::string text;
  if (name == "-") {
    text = ReadAtMost(host.in, MaxKeyScriptBytes);
  } else {
    std::error_code error;
    if (fs::is_directory(name, error)) return {};
    std::ifstream file(name, std::ios::binary);
    if (!file) return {};
    text = ReadAtMost(file, MaxKeyScriptBytes);
    if (file.bad()) return {};
  }
  if (text.size() > MaxKeyScriptBytes) return {std::nullopt, true};
  return {std::move(text), false};
}

bool EmptyOrMissing(const fs::path& folder) {
  std::error_code error;
  if (!fs::exists(folder, error)) return true;
  return fs::is_directory(folder, error) && fs::is_empty(folder, error);
}

struct RunResult {
  int code = 0;
  bool launcher_code = false;     // the code is the launcher's, not the program's
  std::string message;            // for standard error, empty when there is none
  std::vector<std::string> rows;  // the last screen's text
  pc::BootReport boot;            // how the last boot before DOS went
  std::vector<std::string> boot_screen;  // and what it left on the screen
  int resets = 0;                 // how often the machine was reset
};

// Why input ran out, for the message of a 124.
std::string InputEndMessage(pc::InputQueue& input, const ScreenAnswerer* answerer, const pc::ScreenView& screen) {
  const std::string where = WhereItWaits(screen);
  if (answerer && answerer->GaveUp()) {
    return "zelvanic: the program kept asking after " + std::to_string(answerer->answers()) +
           " answers; it waits at " + where;
  }
  switch (input.end_cause()) {
    case pc::InputQueue::EndCause::Spinning:
      return "zelvanic: the program makes no progress: it neither waits nor lets time pass; last screen: " + where;
    case pc::InputQueue::EndCause::PolledAway:
      return "zelvanic: key script used up while the program polls for a key at " + where;
    default:
      return "zelvanic: key script used up while the program waits for a key at " + where;
  }
}

// A host that refused bytes, or failed to store a file, after DOS had told
// the program they were written, where the program could not hear of it.
std::string LostWriteText(const pc::LostWrite& lost) {
  const std::string why = " (" + std::generic_category().message(lost.host_errno) + ")";
  switch (lost.kind) {
    case pc::LostWrite::Kind::NotStored:
      return "zelvanic: warning: what the program wrote to " + lost.host_path +
             " may not be on the host: the host failed to store it" + why;
    case pc::LostWrite::Kind::EntryNotStored:
      return "zelvanic: warning: the file " + lost.host_path +
             " the program made may not be on the host: the host failed to store its folder entry" + why;
    case pc::LostWrite::Kind::Refused:
      break;
  }
  return "zelvanic: warning: " + std::to_string(lost.bytes) + (lost.bytes == 1 ? " byte" : " bytes") +
         " the program wrote to " + lost.host_path + " were lost: the host refused them" + why;
}

// `on_reset` hears of each reset before the machine starts again.
RunResult RunOnMachine(const machine::MachineConfig& config, pc::Console& console, const std::string& tail,
                       const ProgramEntry& program, ScreenAnswerer* answerer, const std::function<void()>& on_reset) {
  RunResult result;
  // Every sector the run writes to a disk image is kept first.
  pc::DiskBackups backups(config.folder);
  std::optional<pc::VirtualPc> pc;
  pc::InputQueueMaker make_input;
  if (answerer) {
    make_input = [answerer](pc::Console& c, pc::VirtualClock& clock, pc::InputQueue::ScreenSource screen) {
      return std::make_unique<pc::AnsweringInput>(c, clock, std::move(screen), *answerer);
    };
  }
  // Powering on opens the images and files machine.toml names; one that
  // cannot be used makes the folder unusable, whatever the exception.
  try {
    pc.emplace(config, console, tail, pc::WithBackups(backups), make_input);
  } catch (const std::exception& error) {
    return {ExitMachineUnusable, true, std::string("zelvanic: ") + error.what(), {}, {}, {}, 0};
  }
  const auto note_boot = [&] {
    result.boot = pc->boot();
    result.boot_screen = NonBlankRows(pc->Screen());
  };
  note_boot();
  try {
    // A reset ends the program's run where it stands; the program that the
    // machine starts again is a new one, with nothing of the old.
    for (;;) {
      try {
        program(*pc);
        break;
      } catch (const MachineReset&) {
        ++result.resets;
        if (on_reset) on_reset();
        pc->Reset();
        note_boot();
      }
    }
  } catch (const ProgramEnd& end) {
    result.code = end.code();
  } catch (const MachineHalt& halt) {
    result.launcher_code = true;
    if (halt.reason() == MachineHalt::Reason::InputExhausted) {
      result.code = ExitInputExhausted;
      result.message = InputEndMessage(pc->input(), answerer, pc->Screen());
    } else {
      // A shell reports a process its signal ended as 128 + the number; the
      // run ends the same way, only with the terminal given back first.
      const int signal = InterruptSignalNumber();
      result.code = signal != 0 ? ExitBySignal + signal : ExitInterrupted;
      result.message = "zelvanic: interrupted";
    }
  } catch (const pc::GuestCodeFault& fault) {
    result.code = ExitGuestCodeLost;
    result.launcher_code = true;
    result.message = std::string("zelvanic: ") + fault.what();
  } catch (const std::exception& error) {
    result.code = ExitInternalError;
    result.launcher_code = true;
    result.message = std::string("zelvanic: ") + error.what();
  }
  // The files DOS still holds are let go now, however the run ended, so
  // that a write the host refuses then is said, as are those refused at a
  // reset.
  for (const pc::LostWrite& lost : pc->CloseFiles()) {
    if (!result.message.empty()) result.message += '\n';
    result.message += LostWriteText(lost);
  }
  // A reset that could not build the machine again leaves no screen.
  if (!pc->PoweredOn()) return result;
  // The final picture is due however the run ended, so a script that ran
  // out still leaves the screen it stopped on.
  try {
    pc->ShowFinal();
  } catch (const std::exception& error) {
    result.code = ExitInternalError;
    result.launcher_code = true;
    // The lost writes said above stay said.
    if (!result.message.empty()) result.message += '\n';
    result.message += std::string("zelvanic: ") + error.what();
  }
  result.rows = NonBlankRows(pc->Screen());
  return result;
}

std::string VersionText() {
  const std::string version = LauncherVersion();
  return version.substr(0, version.find('\n'));
}

// `refusal` gets the message of a folder that cannot be used.
std::optional<machine::MachineConfig> LoadOrMakeMachine(const LauncherOptions& options, const LauncherHost& host,
                                                        bool make_default, std::string* refusal = nullptr) {
  try {
    fs::path folder;
    if (options.machine) {
      folder = *options.machine;
    } else {
      folder = machine::DefaultMachineFolder(host.environment);
      if (make_default && EmptyOrMissing(folder)) {
        machine::MakeNewMachine(folder, FontBesideExecutable(host));
        host.err << "zelvanic: made a new machine in " << folder.string() << '\n';
      }
    }
    return machine::LoadMachine(folder);
  } catch (const std::exception& error) {
    host.err << "zelvanic: " << error.what() << '\n';
    if (refusal) *refusal = std::string("zelvanic: ") + error.what();
    return std::nullopt;
  }
}

// --log: the whole log as people read it.
int PrintLog(const LauncherOptions& options, const LauncherHost& host, const ProgramKnowledge& knowledge) {
  const auto config = LoadOrMakeMachine(options, host, false);
  if (!config) return ExitMachineUnusable;
  const auto log = LogPath(*config, knowledge);
  std::error_code error;
  if (!log || !fs::is_regular_file(*log, error)) {
    host.err << "zelvanic: the machine has no log yet" << (log ? " (" + log->string() + ")" : std::string()) << '\n';
    return 0;
  }
  for (const auto& line : LogLines(log, 0)) host.out << line << '\n';
  host.out.flush();
  return 0;
}

ScreenAnswerer::Mode AnswerMode(LauncherOptions::Answer answer) {
  if (answer == LauncherOptions::Answer::Yes) return ScreenAnswerer::Mode::Yes;
  if (answer == LauncherOptions::Answer::No) return ScreenAnswerer::Mode::No;
  return ScreenAnswerer::Mode::Default;
}

bool WriteReport(const std::string& target, const std::string& json, const LauncherHost& host) {
  if (target == "-") {
    host.out << json;
    host.out.flush();
    return true;
  }
  std::ofstream file(target, std::ios::binary | std::ios::trunc);
  file << json;
  file.close();
  if (file) return true;
  host.err << "zelvanic: cannot write the report " << target << '\n';
  return false;
}

}  // namespace

int RunLauncher(std::span<const std::string> args, const LauncherHost& host, const ProgramEntry& program,
                const ProgramKnowledge& knowledge) {
  if (!args.empty() && args.front() == "--scan" && host.scan) return host.scan(args.subspan(1));
  LauncherOptions options;
  try {
    options = ParseLauncherOptions(args);
  } catch (const OptionError& error) {
    host.err << "zelvanic: " << error.what() << "\nTry 'zelvanic --help' for the options.\n";
    return ExitBadOptions;
  }
  for (const auto& name : options.misplaced) {
    host.err << "zelvanic: warning: " << name
             << " comes after the program's words and goes to the program; the launcher's options come first\n";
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
        // The disk is looked at before anything is made: one that cannot
        // serve leaves no half-made machine.
        std::optional<machine::UserDisk> disk;
        if (options.disk) disk = ExamineUserDiskFile(*options.disk);
        machine::MakeNewMachine(options.new_machine, FontBesideExecutable(host), disk);
        return 0;
      } catch (const std::exception& error) {
        host.err << "zelvanic: " << error.what() << '\n';
        return ExitMachineUnusable;
      }
    case LauncherOptions::Action::Log:
      return PrintLog(options, host, knowledge);
    case LauncherOptions::Action::Run:
      break;
  }

  std::vector<pc::InputEvent> script;
  if (options.keys) {
    const KeyScriptText text = ReadKeyScript(*options.keys, host);
    if (text.too_large) {
      host.err << "zelvanic: the key script " << *options.keys << " is larger than " << (MaxKeyScriptBytes >> 20)
               << " MiB\n";
      return ExitBadOptions;
    }
    if (!text.text) {
      host.err << "zelvanic: cannot read the key script " << *options.keys << '\n';
      return ExitBadOptions;
    }
    try {
      script = ParseKeyScript(*text.text);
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

  const std::string started = UtcNow();
  std::string refusal;
  auto loaded = LoadOrMakeMachine(options, host, true, &refusal);
  // Held until the launcher returns: the whole run, the final dump included.
  std::optional<machine::MachineLock> machine_lock;
  if (loaded) {
    try {
      machine_lock.emplace(loaded->folder);
    } catch (const std::exception& error) {
      refusal = std::string("zelvanic: ") + error.what();
      host.err << refusal << '\n';
      loaded.reset();
    }
  }
  if (!loaded) {
    // A script that reads the report learns of a refused machine too.
    if (options.report) {
      RunRecord record;
      record.launcher_version = VersionText();
      record.machine = options.machine ? fs::absolute(*options.machine).string()
                                       : machine::DefaultMachineFolder(host.environment).string();
      record.started = started;
      record.ended = UtcNow();
      record.exit_code = ExitMachineUnusable;
      record.launcher_code = true;
      record.message = refusal;
      record.findings = FindingsOf(std::nullopt, {}, ExitMachineUnusable, true);
      WriteReport(*options.report, ReportJson(record, knowledge), host);
    }
    return ExitMachineUnusable;
  }
  const machine::MachineConfig& config = *loaded;
  const uint64_t log_before = LogSize(LogPath(config, knowledge));

  // Installed before the terminal is taken over, so that ncurses leaves
  // the signals to us.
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
  RunWatch watch(*console, [&] { return ReadChangedFiles(config, knowledge); });
  std::optional<ScreenAnswerer> answerer;
  if (options.answer != LauncherOptions::Answer::None) answerer.emplace(AnswerMode(options.answer));

  RunResult result;
  try {
    result = RunOnMachine(config, watch, options.command_tail, program, answerer ? &*answerer : nullptr,
                          [&] { watch.Restart(); });
  } catch (...) {
    if (terminal) terminal->Restore();
    throw;
  }
  if (terminal) terminal->Restore();

  // An unattended pass does not stop at its results: they are shown here,
  // before what DOS leaves on the screen.
  // A report on standard output keeps it to itself, for the program that
  // reads it.
  const auto results = watch.ResultsScreen();
  const bool report_to_out = options.report && *options.report == "-";
  if (answerer && results && !report_to_out) {
    for (const auto& row : watch.ResultsWindow()) host.out << row << '\n';
    host.out << '\n';
  }
  // What DOS leaves on the screen when a program ends stays readable after
  // the run, in the shell's own scrollback.
  if (!report_to_out) {
    for (const auto& row : result.rows) host.out << row << '\n';
  }
  host.out.flush();
  if (!result.message.empty()) host.err << result.message << '\n';
  if (terminal && terminal->HidRowWithText()) {
    host.err << "zelvanic: note: the terminal has 24 lines, so the screen's row 25 was not shown; 25 lines show it\n";
  }

  const Findings findings = FindingsOf(results, watch.Questions(), result.code, result.launcher_code);
  if (options.report) {
    RunRecord record{
        .launcher_version = VersionText(),
        .machine = config.folder.string(),
        .started = started,
        .ended = UtcNow(),
        .exit_code = result.code,
        .launcher_code = result.launcher_code,
        .message = result.message,
        .log_lines = LogLines(LogPath(config, knowledge), log_before),  // a new log gets its name now
        .results_screen = results,
        .changed_files = watch.ChangedFiles(),
        .drives = SurveyDrives(config),
        .disks = SurveyDisks(config, knowledge),
        .findings = findings,
        .boot = BootSummary{pc::BootEndName(result.boot.end), result.boot.drive, pc::AddressText(result.boot.at),
                            result.boot.Describe(), result.boot_screen},
        .resets = result.resets,
    };
    if (!WriteReport(*options.report, ReportJson(record, knowledge), host)) return ExitInternalError;
  }
  if (options.status && !result.launcher_code) return findings.Mask();
  return result.code;
}

}  // namespace zv::frontend
