#include "run/exit_routines.h"

#include <optional>
#include <string>

#include "lowlevel/platform.h"
#include "lowlevel/dos_runtime.h"
#include "platform/toolkit/colours.h"
#include "recognition/base_counts.h"
#include "run/log_file.h"
#include "ui/screen_font.h"

namespace zv::run {
namespace {

using toolkit::LightGrey;
using toolkit::Black;
constexpr size_t ExitBoxColumns = 77;
constexpr std::string_view ExitBoxVersion = "1.50 [034]";  // as on the title bar

// Frame characters of the exit box, code page 866.
constexpr char TopLeft = '\xDA';      // ┌
constexpr char Horizontal = '\xC4';   // ─
constexpr char TopRight = '\xB7';     // ╖
constexpr char Vertical = '\xB3';     // │
constexpr char DoubleVertical = '\xBA';  // ║
constexpr char BottomLeft = '\xD4';   // ╘
constexpr char DoubleHorizontal = '\xCD';  // ═
constexpr char BottomRight = '\xBC';  // ╝



// The log's last lines are written and the file closed; a failure there is
// a run-time error, whose code then ends the run. The log counts as closed
// either way.
std::optional<uint16_t> CloseLog(RunPart& program, std::string_view last_line, bool empty_line) {
  if (program.LogOff || !program.LogOpen) return std::nullopt;
  std::optional<uint16_t> failure;
  try {
    WriteLog(program, last_line);
    if (empty_line) program.LogFile->WriteLine("");
    program.LogFile->Close();
  } catch (const lowlevel::RunTimeError& error) {
    failure = error.code();
    if (program.LogFile->IsOpen()) program.LogFile->TryClose();
  }
  program.LogOpen = false;
  program.LogFile.reset();
  return failure;
}

// The run time reports on DOS's screen, from where the cursor stands, not
// inside the text window the program had open: in a window a line high
// the report would scroll out of sight as it is written.
void WriteRunTimeError(RunPart& program, uint16_t code) {
  toolkit::TextWindow& crt = program.kit.crt();
  const int column = program.kit.cursor().Column();
  const int row = program.kit.cursor().Row();
  crt.Window(1, 1, toolkit::ScreenColumns, toolkit::ScreenRows);
  crt.GotoXY(column, row);
  crt.WriteLn();
  crt.WriteLn("Runtime error " + std::to_string(code));
}

// The screen goes back to DOS with its own font and a visible cursor.
void GiveScreenBack(RunPart& program) {
  program.kit.cursor().ShowNormal();
  if (program.UseScreenFont) ui::RestoreScreenFont(program);
}

std::string ExitBoxTitle() {
  std::string row = std::string(1, Vertical) + "   Zelvanic '98 for DOS & Windows 95/98   version " +
                    std::string(ExitBoxVersion);
  row.resize(ExitBoxColumns - 1, ' ');
  return row + DoubleVertical;
}

}  // namespace

void ExitProgram(RunPart& program, uint16_t code) {
  const std::optional<uint16_t> failure = CloseLog(program, "# Log file closed", true);

  toolkit::TextWindow& crt = program.kit.crt();
  crt.TextMode(program.SavedVideoMode);
  program.kit.cursor().ShowNormal();
  crt.TextColor(LightGrey);
  crt.WriteLn();
  crt.WriteLn(TopLeft + std::string(ExitBoxColumns - 2, Horizontal) + TopRight);
  crt.WriteLn(ExitBoxTitle());
  crt.WriteLn(BottomLeft + std::string(ExitBoxColumns - 2, DoubleHorizontal) + BottomRight);
  crt.WriteLn("Known viruses: [" + std::to_string(recognition::ShownVirusCount) + "] Standart sectors: [" +
              std::to_string(recognition::ShownSectorCount) + "]");
  if (program.UseScreenFont) ui::RestoreScreenFont(program);
  if (failure) {
    WriteRunTimeError(program, *failure);
    throw ProgramEnd(*failure);
  }
  crt.WriteLn();
  throw ProgramEnd(code);
}

void CriticalError(RunPart& program, uint16_t number) {
  toolkit::TextWindow& crt = program.kit.crt();
  crt.TextMode(program.SavedVideoMode);
  crt.Window(1, 1, 80, 25);
  crt.TextBackground(Black);
  crt.ClrScr();
  crt.WriteLn();
  crt.WriteLn("\x07!!! Critical Error !!! ");  // 07h: the bell
  crt.WriteLn("Error - " + std::to_string(number));
  crt.WriteLn();
  if (std::string_view message = CriticalErrorMessage(number); !message.empty()) crt.WriteLn(message);

  const std::optional<uint16_t> failure =
      CloseLog(program, "# ALARM! Exit with the code of an error " + std::to_string(number), false);
  GiveScreenBack(program);
  if (failure) {
    WriteRunTimeError(program, *failure);
    throw ProgramEnd(*failure);
  }
  throw ProgramEnd(number);
}

void RunTimeErrorExit(RunPart& program, uint16_t code) {
  WriteRunTimeError(program, code);
  GiveScreenBack(program);
  throw ProgramEnd(code);
}

}  // namespace zv::run
