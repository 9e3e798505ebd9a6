/*
 * Appends dated lines to the log held in program.LogFile. OpenLog must come first; until it raises
 * LogOpen, WriteLog drops its text. A log that can be neither opened nor created ends the run by
 * throwing ProgramEnd.
 */
#include "run/log_file.h"

#include <string>

#include "lowlevel/platform.h"
#include "lowlevel/dos_runtime.h"

namespace zv::run {
namespace {

// Limits the caller's text alone: with the 20 characters of date and time in front, a line can
// reach 275.
constexpr size_t LogTextChars = 255;

std::string TwoDigits(unsigned value) {
  std::string text = std::to_string(value);
  return value < 10 ? "0" + text : text;
}

[[noreturn]] void LogCannotBeCreated(RunPart& program) {
  toolkit::TextWindow& crt = program.kit.crt();
  crt.Write("\x07");  // the bell
  crt.Write("Error creating file  ");
  crt.WriteLn(LogFileName);
  crt.Write("Press any key ...");
  program.kit.ReadKey();
  crt.WriteLn();
  throw ProgramEnd(0);
}

}  // namespace

void OpenLog(RunPart& program) {
  lowlevel::DosFile& log = program.LogFile.emplace(program.platform);
  log.Assign(program.HomeDir + std::string(LogFileName));
  const uint16_t appended = log.TryAppend();
  if (appended != 0) {
    // Only a log that is not there is made anew: one that exists but will
    // not open must not be emptied on the way.
    if (appended != lowlevel::DosFileNotFound || log.TryRewrite(1) != 0) {
      // Emptied before the throw, so no unopened file object stays behind in the run's state.
      program.LogFile.reset();
      LogCannotBeCreated(program);
    }
    log.WriteLine("");
  }
  // Must precede the first WriteLog, which returns at once while the flag is down.
  program.LogOpen = true;
  WriteLog(program, "# Log file open");
}

void WriteLog(RunPart& program, std::string_view text) {
  const lowlevel::DosTime now = lowlevel::GetTime(program.platform);
  if (program.LogOff || !program.LogOpen || !program.LogFile) return;
  const DateStamp& date = program.StartDate;
  std::string line = TwoDigits(date.Day) + "/" + TwoDigits(date.Month) + "/" + std::to_string(date.Year) + " " +
                     TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second) + " ";
  line += text.substr(0, LogTextChars);
  program.LogFile->WriteLine(line);
}

}  // namespace zv::run
