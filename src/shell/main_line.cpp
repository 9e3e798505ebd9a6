// The program's main line: the start-up sequence, then one control pass in
// automatic mode or the menu loop, and the end through the exit routines.
#include "lowlevel/platform.h"
#include "shell/main_line.h"

#include <string>

#include "control/control_run.h"
#include "control/results_review.h"
#include "files/crc16.h"
#include "lowlevel/dos_runtime.h"
#include "lowlevel/int13_trace.h"
#include "platform/toolkit/text_strings.h"
#include "run/configuration.h"
#include "run/exit_routines.h"
#include "shell/home_dir.h"
#include "run/log_file.h"
#include "shell/main_menu.h"
#include "shell/program.h"
#include "run/random.h"
#include "shell/startup_checks.h"
#include "shell/startup_screen.h"
#include "run/switches.h"
#include "ui/message_dialog.h"
#include "ui/screen_font.h"

namespace zv::shell {
namespace {

constexpr uint8_t TextMode80x25 = 0x03;
constexpr uint8_t DialogWindowColour = 0x4E;
constexpr uint8_t DialogTextColour = 0x4F;
constexpr uint16_t NormalEnd = 255;
constexpr std::string_view FontFileName = "vi98.fnt";

void PrepareScreen(Program& program) {
  toolkit::Toolkit& kit = program.kit;
  kit.Initialize();
  ui::InitMessageDialog(program);
  kit.cursor().Hide();
  kit.windows().SetFrameChars(toolkit::DoubleFrame);
  program.SavedVideoMode = kit.crt().VideoMode();
  kit.crt().TextMode(TextMode80x25);
  // Setting a mode gives the cursor its normal shape back.
  kit.cursor().Hide();
  program.DefaultDialogFrame.WindowColour = DialogWindowColour;
  program.DefaultDialogFrame.TextColour = DialogTextColour;
  const lowlevel::DosDate today = lowlevel::GetDate(program.platform);
  program.StartDate = {today.year, today.month, today.day, today.weekday};
  files::BuildCrcTable(program);
}

void StartUp(Program& program) {
  PrepareScreen(program);
  DetectOs(program);
  program.ConfigCreated = false;
  run::Randomize(program);
  program.HomeDir = HomeDirOf(lowlevel::ProgramPath(program.platform));
  run::LoadConfiguration(program);
  run::ReadCommandLine(program);
  if (!program.LogOff) run::OpenLog(program);
  lowlevel::StartupInt13Probe(program);
  if (program.UseScreenFont) {
    ui::SaveScreenFont(program);
    // Without the file the adapter's own font stays in use.
    ui::LoadFontFile(program, program.HomeDir + std::string(FontFileName));
  }
  DrawStartupScreen(program);
  StartupChecks(program);
}

void Run(Program& program) {
  StartUp(program);
  if (program.AutoMode) {
    control::RunControl(program);
    control::ShowResults(program);
    run::ExitProgram(program, NormalEnd);
  }
  RunMainMenu(program);
  run::ExitProgram(program, NormalEnd);
}

}  // namespace

void RunProgram(Platform& platform) {
  toolkit::Toolkit kit(platform);
  Program program(platform, kit);
  try {
    Run(program);
  } catch (const lowlevel::RunTimeError& error) {
    try {
      run::RunTimeErrorExit(program, error.code());
    } catch (const lowlevel::RunTimeError& again) {
      // The report itself could not be finished (the log would not take
      // its line): the later failure's number is the one that ends the run.
      throw ProgramEnd(again.code());
    }
  }
}

}  // namespace zv::shell
