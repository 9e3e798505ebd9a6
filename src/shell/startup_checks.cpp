#include "shell/startup_checks.h"

#include <array>
#include <string>

#include "lowlevel/dos_runtime.h"
#include "lowlevel/int13_trace.h"
#include "platform/toolkit/text_strings.h"
#include "run/data_file.h"
#include "run/exit_routines.h"
#include "run/log_file.h"
#include "ui/alarm_sound.h"
#include "ui/message_dialog.h"

namespace zv::shell {
namespace {

constexpr uint8_t BiosServicesVector = 0x15;
constexpr uint8_t DosVector = 0x21;
constexpr uint8_t MultiplexVector = 0x2F;

// An OS/2 DOS box gives its major version times ten in AL (20 for 2.x),
// which no DOS of its own ever reports.
constexpr uint16_t DosVersionFunction = 0x3001;
constexpr uint8_t Os2VersionMarker = 20;
constexpr uint16_t WindowsCheckFunction = 0x160A;
constexpr uint16_t DesqviewVersionFunction = 0x1022;
// Set date with CX:DX spelling "DESQ": DOS refuses it as an invalid date,
// DESQview takes it as its installation check.
constexpr uint16_t SetDateFunction = 0x2B01;
constexpr uint16_t DesqviewCx = 0x4445;
constexpr uint16_t DesqviewDx = 0x5351;
constexpr uint8_t InvalidDate = 0xFF;
constexpr uint8_t GetVersionFunction = 0x30;

constexpr int HintRow = 24;
constexpr uint8_t HintColour = 0x1F;

void WriteContinueHint(Program& program) {
  program.kit.FastWrite(toolkit::PadRight(" Ok - continue", toolkit::ScreenColumns), HintRow, 1, HintColour);
}

[[noreturn]] void DebugReport(Program& program) {
  toolkit::TextWindow& crt = program.kit.crt();
  crt.ClrScr();
  crt.WriteLn("Active Int13h (biosseg): " + lowlevel::HexWord(program.Int13BeforeOs.segment));
  crt.WriteLn("Loaded Int13h (biosseg): " + lowlevel::HexWord(program.BiosEntry.segment));
  crt.WriteLn("TaskOS: " + toolkit::IntToText(program.OsType));
  crt.WriteLn();
  ui::AlarmSound(program);
  crt.WriteLn("Press a key ... ");
  program.kit.ReadKey();
  run::ExitProgram(program, DebugReportExit);
}

// A box that could not be opened answers ButtonNone: then the user has not
// been told, and the start-up goes on rather than end without a word.
void Refuse(Program& program, std::string_view line1, std::string_view line2) {
  const uint8_t answer = ui::MessageDialog(program, line1, line2, " Information! ", ui::ButtonsOk, ui::ButtonNone,
                                           program.DefaultDialogFrame);
  if (answer == ui::ButtonOk) run::ExitProgram(program, RefusalExit);
}

// Somebody took the segment DOS's recorded handler lies in, so its first
// kilobyte is kept for whoever looks into it later.
void WriteMemoryDump(Program& program) {
  const std::string path = program.HomeDir + std::string(MemoryDumpName);
  std::array<uint8_t, MemoryDumpBytes> bytes{};
  program.platform.ReadBlock({program.Int13BeforeOs.segment, 0}, bytes);
  run::DataFile file(program.platform, path);
  file.Rewrite(1);
  file.file().BlockWrite(bytes, MemoryDumpBytes);
  file.Close();
}

void Int13ChangeWarning(Program& program) {
  WriteContinueHint(program);
  const std::string line1 = "In memory to " + lowlevel::FarAddressText(program.Int13BeforeOs) + " possible VIRUS !";
  const std::string line2 = "Address of the Int13h was changed!";
  ui::MessageDialog(program, line1, line2, " Warning! ", ui::ButtonsOk, ui::ButtonNone, program.DefaultDialogFrame);
  program.kit.cursor().Hide();
  run::WriteLog(program, "! " + line1);
  run::WriteLog(program, "! " + line2);
  WriteMemoryDump(program);
}

}  // namespace

void DetectOs(Program& program) {
  Platform& pc = program.platform;
  program.OsType = OsPlainDos;
  program.OsVersion = 0;

  Registers version;
  version.ax = DosVersionFunction;
  pc.Interrupt(DosVector, version);
  if (version.al() == Os2VersionMarker) {
    program.OsType = OsOs2;
    program.OsVersion = static_cast<uint16_t>((version.al() / 10) * 256 + version.ah());
    return;
  }

  Registers windows;
  windows.ax = WindowsCheckFunction;
  pc.Interrupt(MultiplexVector, windows);
  if (windows.ax == 0) {
    program.OsType = OsWindows;
    program.OsVersion = windows.bx;
    return;
  }

  Registers desqview;
  desqview.ax = DesqviewVersionFunction;
  desqview.bx = 0;
  pc.Interrupt(BiosServicesVector, desqview);
  if (desqview.bx != 0) {
    program.OsType = OsDesqview;
    return;
  }

  Registers check;
  check.ax = SetDateFunction;
  check.cx = DesqviewCx;
  check.dx = DesqviewDx;
  pc.Interrupt(DosVector, check);
  if (check.al() != InvalidDate) {
    program.OsType = OsDesqviewCheck;
    return;
  }

  // Major in the low byte, minor in the high, as AX brings it back.
  Registers dos;
  dos.set_ah(GetVersionFunction);
  pc.Interrupt(DosVector, dos);
  program.OsVersion = dos.ax;
}

void StartupChecks(Program& program) {
  if (program.DebugReport) DebugReport(program);

  if (program.OsType != OsPlainDos) {
    WriteContinueHint(program);
    Refuse(program, " The start from Windows 95/98 is impossible!!!", "ZV is necessary for starting from AUTOEXEC.BAT");
  }

  // Windows NT's DOS box hands out no recorded handler at all.
  if (program.Int13BeforeOs.segment == 0 && program.OsType == OsPlainDos) {
    Refuse(program, "", " In Windows NT and OS/2 operation is impossible! ");
  }

  // Without a configuration there is no entry to hold DOS's record against.
  if (program.Int13BeforeOs.segment != program.BiosEntry.segment && program.BiosEntry.segment != 0) {
    Int13ChangeWarning(program);
  }
}

}  // namespace zv::shell
