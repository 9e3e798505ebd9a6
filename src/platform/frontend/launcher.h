// The launcher: from the command line to a finished run of the program on a
// virtual PC, and the exit status. main() only gathers what the process was
// given; everything here can be driven by a test with its own streams.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>

#include "lowlevel/platform.h"
#include "platform/frontend/program_knowledge.h"

namespace zv::frontend {

// The launcher's own exit codes; the program's codes pass through unchanged.
inline constexpr int ExitBadOptions = 64;
inline constexpr int ExitMachineUnusable = 66;
inline constexpr int ExitInternalError = 70;  // a fault of the launcher or the virtual PC, or a dump not written
inline constexpr int ExitGuestCodeLost = 71;  // a call of the program into guest code that did not come back
inline constexpr int ExitInputExhausted = 124;
inline constexpr int ExitBySignal = 128;      // + the signal's number: 129 SIGHUP, 130 SIGINT, 131 SIGQUIT, 143 SIGTERM
inline constexpr int ExitInterrupted = 130;  // stopped from outside with no signal to name: as SIGINT

struct LauncherHost {
  // Looks up an environment variable; nullptr when it is not set.
  std::function<const char*(const char*)> environment;
  // Where the executable lies: the screen font vi98.fnt found there goes
  // into new machines.
  std::filesystem::path executable_folder;
  // Standard input and output are both terminals.
  bool terminal = false;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  // `zelvanic --scan ...`, given the words after --scan: a mode that needs
  // no machine, handed over before any option is read. Empty: no scan mode.
  std::function<int(std::span<const std::string>)> scan = {};
};

using ProgramEntry = std::function<void(Platform&)>;

// `args` without the program name. Returns the exit status. `knowledge`
// feeds the report; without it the report leaves the verdicts and the
// changed files out.
int RunLauncher(std::span<const std::string> args, const LauncherHost& host, const ProgramEntry& program,
                const ProgramKnowledge& knowledge = {});

}  // namespace zv::frontend
