// Every way out of the program: the normal end with its exit box, the end
// after a critical error, and the end after a fatal run-time error. Each
// closes the log as its case requires, gives DOS its screen back and ends
// the run by throwing ProgramEnd with the exit code (the DOS error level).
#pragma once

#include <cstdint>
#include <string_view>

#include "run/critical_errors.h"
#include "run/run_part.h"

namespace zv::run {

// Closes the log with its closing lines, restores DOS's video mode and
// font and writes the exit box.
[[noreturn]] void ExitProgram(RunPart& program, uint16_t code);

// Shows the error's number and message, logs the alarm and closes the log;
// the exit code is the number.
[[noreturn]] void CriticalError(RunPart& program, uint16_t number);

// What the run time does when a file operation that nobody tests fails:
// "Runtime error N" on the screen and exit code N. Files stay as they are;
// the adapter's font and the cursor are given back so that DOS's screen is
// usable.
[[noreturn]] void RunTimeErrorExit(RunPart& program, uint16_t code);

}  // namespace zv::run
