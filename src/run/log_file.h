// The log "vi98.log" in HomeDir: one dated line per event or finding,
// appended by every run while logging is on, so that a machine running the
// program from AUTOEXEC.BAT keeps its history. The exit routines close it.
#pragma once

#include <string_view>

#include "run/run_part.h"

namespace zv::run {

inline constexpr std::string_view LogFileName = "vi98.log";

// Opens the log at its end, or starts a new one (with an empty first line)
// when there is none, then logs "# Log file open". When the log can be
// neither opened nor created it says so, waits for a key and ends the run
// with exit code 0, before any exit screen exists.
void OpenLog(RunPart& program);

// "DD/MM/YYYY HH:MM:SS text": the date the run started, the time now. Does
// nothing unless logging is on and the log is open. A failed write is a
// run-time error (lowlevel::RunTimeError).
void WriteLog(RunPart& program, std::string_view text);

}  // namespace zv::run
