// The command line: switches A, DB, NP, NF, NL, with one "-" or "/" in
// front and in any case, and the skip flags they give together with the
// configuration's toggles.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/run_part.h"

namespace zv::run {

// The words of a command tail as DOS hands it over: split at blanks and
// tabs, ending at the carriage return that closes a PSP's tail.
std::vector<std::string> CommandLineWords(std::string_view tail);

// a-z upper-cased (nothing else), then one leading "-" or "/" removed.
std::string SwitchWord(std::string_view word);

// Reads the command tail once at start-up, after the configuration: sets
// the switch flags and the three skip flags.
void ReadCommandLine(RunPart& program);

// SkipIdeRead, SkipDriveA, LogOff from the switches and the toggles as
// they stand now; every control pass computes them again.
void ComputeSkipFlags(RunPart& program);

}  // namespace zv::run
