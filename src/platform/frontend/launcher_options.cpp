/*
 * Splits the command line into the launcher's own options and the words meant for the program.
 * Leading words that start with two dashes are looked up in one table, which says whether each
 * needs a value, and are then stored in LauncherOptions; the first other word, or a bare `--`,
 * ends them. What is left is joined into the program's command tail. A wrong option throws
 * OptionError, which RunLauncher turns into a message and its exit code for bad options.
 */
#include "platform/frontend/launcher_options.h"

#include <string_view>

namespace zv::frontend {
namespace {

// Only Nothing changes how an option is parsed; the other kinds differ just in the message for a
// missing value.
enum class Takes { Nothing, Folder, Script, Answer, File };

struct KnownOption {
  std::string_view name;
  Takes takes;
};

// A name here is accepted by the parser and recognised among misplaced words, but takes effect
// only through its own branch in ParseLauncherOptions. `--scan` is absent because RunLauncher
// hands it over before parsing when the host has a scan mode.
constexpr KnownOption Options[] = {
    {"--machine", Takes::Folder}, {"--new-machine", Takes::Folder}, {"--keys", Takes::Script},
    {"--screens", Takes::Folder}, {"--headless", Takes::Nothing},   {"--help", Takes::Nothing},
    {"--version", Takes::Nothing},  {"--answer", Takes::Answer},     {"--report", Takes::File},
    {"--status", Takes::Nothing},   {"--log", Takes::Nothing},      {"--disk", Takes::File},
};

const KnownOption* FindOption(std::string_view name) {
  for (const auto& option : Options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// The texts start with a blank because they are appended to the option's name. The default serves
// Folder; options that take nothing are dealt with before this is called.
std::string_view WhatItNeeds(Takes takes) {
  switch (takes) {
    case Takes::Script:
      return " needs a key script";
    case Takes::Answer:
      return " needs an answer: default, yes or no";
    case Takes::File:
      return " needs a file";
    default:
      return " needs a folder";
  }
}

LauncherOptions::Answer ParseAnswer(const std::string& value) {
  if (value == "default") return LauncherOptions::Answer::Default;
  if (value == "yes") return LauncherOptions::Answer::Yes;
  if (value == "no") return LauncherOptions::Answer::No;
  throw OptionError("option --answer takes default, yes or no, not " + value);
}

// The words of a launcher option the user meant for the launcher but wrote
// after the program's first word.
std::vector<std::string> MisplacedOptions(std::span<const std::string> words) {
  // This only gathers names for a warning: the words stay in the program's command tail.
  // `--keys=a.txt` is listed as `--keys`, and a word that merely looks like an option, such as
  // `--foo`, is passed over.
  std::vector<std::string> misplaced;
  for (const auto& word : words) {
    if (word.rfind("--", 0) != 0) continue;
    const std::string name = word.substr(0, word.find('='));
    if (FindOption(name) != nullptr) misplaced.push_back(name);
  }
  return misplaced;
}

// Blanks inside a word are not quoted, so the program cannot tell `"A NP"` from `A NP`.
std::string JoinWords(std::span<const std::string> words) {
  std::string tail;
  for (const auto& word : words) {
    if (!tail.empty()) tail += ' ';
    tail += word;
  }
  return tail;
}

}  // namespace

LauncherOptions ParseLauncherOptions(std::span<const std::string> args) {
  LauncherOptions options;
  size_t i = 0;
  // Set when the user wrote `--`, which makes every later word the program's on purpose, so none
  // is warned about: `--headless -- --log` passes `--log` on quietly.
  bool explicit_end = false;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      explicit_end = true;
      break;
    }
    // Two dashes are needed to be an option here; a word like `-x` already belongs to the program.
    if (arg.rfind("--", 0) != 0) break;

    const size_t equals = arg.find('=');
    // With no `=` in the word, equals is npos and the whole word is the name.
    const std::string name = arg.substr(0, equals);
    const KnownOption* option = FindOption(name);
    if (option == nullptr) throw OptionError("unknown option " + name);

    std::string value;
    if (option->takes == Takes::Nothing) {
      if (equals != std::string::npos) throw OptionError("option " + name + " takes no value");
    } else if (equals != std::string::npos) {
      // Everything after the first `=` is the value, so it may contain further `=` signs or begin
      // with two dashes.
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
      // Taking the next word moves i past it, or the loop would see the value as the program's
      // first word. A lone `-` is accepted here, which lets `--keys -` name standard input.
      value = args[++i];
    } else {
      throw OptionError("option " + name + std::string(WhatItNeeds(option->takes)));
    }
    // Catches both `--keys=` and an empty word given as the value.
    if (option->takes != Takes::Nothing && value.empty()) {
      throw OptionError("option " + name + " needs a non-empty value");
    }

    // Returns at once, so nothing after it is checked: `--help --foo` shows the help, while `--foo
    // --help` fails on the unknown option.
    if (name == "--help") {
      options.action = LauncherOptions::Action::Help;
      return options;
    }
    if (name == "--version") {
      options.action = LauncherOptions::Action::Version;
      return options;
    }
    if (name == "--machine") options.machine = value;
    if (name == "--new-machine") {
      options.action = LauncherOptions::Action::NewMachine;
      options.new_machine = value;
    }
    if (name == "--keys") {
      options.keys = value;
      // RunLauncher gives the script to the headless console only; with a terminal the keys would
      // go unused.
      options.headless = true;
    }
    if (name == "--screens") options.screens = value;
    if (name == "--headless") options.headless = true;
    if (name == "--answer") {
      options.answer = ParseAnswer(value);
      options.headless = true;
    }
    if (name == "--report") options.report = value;
    if (name == "--status") options.status = true;
    if (name == "--log") options.action = LauncherOptions::Action::Log;
    if (name == "--disk") options.disk = value;
  }
  // Checked after the loop so that the two options may come in either order.
  if (options.disk && options.action != LauncherOptions::Action::NewMachine) {
    throw OptionError("option --disk goes with --new-machine");
  }
  // i is now the index of the first program word, or args.size() when there is none, which gives
  // an empty span and an empty tail.
  if (!explicit_end) options.misplaced = MisplacedOptions(args.subspan(i));
  options.command_tail = JoinWords(args.subspan(i));
  return options;
}

// RunLauncher prints this as it stands, newline included; the report cuts it at the newline.
std::string LauncherVersion() { return "zelvanic 1.50\n"; }

// Nothing here is derived from the option table or the exit code constants, so a change to either
// needs its own edit in this text.
std::string LauncherHelp() {
  return "Usage: zelvanic [OPTION...] [--] [WORD...]\n"
         "Runs Zelvanic, the integrity checker for the boot areas and executables of\n"
         "an MS-DOS PC, in a virtual PC described by a machine folder. The WORDs are\n"
         "the program's own command line, joined by blanks: A for one automatic\n"
         "control pass, NP NF NL DB as the program knows them.\n"
         "\n"
         "  --machine DIR      the machine folder to run on (default:\n"
         "                     $XDG_DATA_HOME/zelvanic/machine, made on first use)\n"
         "  --new-machine DIR  make a ready machine folder in DIR and exit\n"
         "  --disk IMAGE       with --new-machine: the machine's hard disk is IMAGE (raw,\n"
         "                     used in place), its C: the first FAT partition there\n"
         "  --keys SCRIPT      take keys and clicks from SCRIPT (- reads standard\n"
         "                     input); implies --headless\n"
         "  --headless         no terminal: keys come only from --keys, nothing is drawn\n"
         "  --screens DIR      dump the screen into DIR each time the program waits for\n"
         "                     a key (0001.txt, 0001.attr, ...) and at the end (final.*)\n"
         "  --answer MODE      once the key script is used up, answer every question:\n"
         "                     default presses Enter, yes or no picks that button\n"
         "                     where offered; implies --headless\n"
         "  --report FILE      write a JSON report of the run to FILE (- for standard\n"
         "                     output)\n"
         "  --status           exit with a bit mask of what the pass found: 1 files,\n"
         "                     2 MBR changed, 4 virus, 8 stealth, 16 not checked,\n"
         "                     32 the program failed; 0 nothing found\n"
         "  --log              print the machine's log in UTF-8 and exit\n"
         "  --help             show this help and exit\n"
         "  --version          show the version and exit\n"
         "\n"
         "In a terminal, F12 is the virtual PC's reset button (a key script's word:\n"
         "reset): the machine boots again from its disks and starts the program anew.\n"
         "Ctrl-C ends the run.\n"
         "\n"
         "  zelvanic --scan [--json] [--jobs N] [--no-boot] PATH...\n"
         "                     give every disk image in PATH (files, folders, .zip and\n"
         "                     .7z archives; - reads a list) a verdict and exit 0 when\n"
         "                     nothing was found, 1 when something was, 2 when an image\n"
         "                     could not be read\n"
         "\n"
         "Exit status: the program's own code (0, 20, 25, 30, 75, 150-170, 255, or a\n"
         "run-time error number), or the launcher's: 64 bad options, 66 a machine\n"
         "folder that cannot be used, 70 a fault of the launcher, 124 the key script or\n"
         "the answers ran out while the program waited for a key, or the program made\n"
         "no progress, 128 + the signal's number when a signal ended the run (129\n"
         "SIGHUP, 130 SIGINT, 131 SIGQUIT, 143 SIGTERM).\n";
}

}  // namespace zv::frontend
