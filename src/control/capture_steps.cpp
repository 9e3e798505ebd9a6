#include "control/capture_steps.h"

#include <span>
#include <string>
#include <string_view>

#include "lowlevel/bios_data.h"
#include "lowlevel/dos_runtime.h"
#include "lowlevel/ide_port_read.h"
#include "lowlevel/sector_paths.h"
#include "run/data_file.h"
#include "run/exit_routines.h"
#include "run/log_file.h"
#include "ui/message_dialog.h"
#include "ui/step_line.h"

namespace zv::control {

using lowlevel::DosVersion;
using lowlevel::DosVersionNumber;
using lowlevel::IdeReadOutcome;
using lowlevel::ReadBootBios;
using lowlevel::ReadBootInt13;
using lowlevel::ReadMbrBios;
using lowlevel::ReadMbrIde;
using lowlevel::ReadMbrInt13;
using lowlevel::ReadMbrInt25;
using ui::BeginStep;
using ui::Mark;
using ui::MarkColumnAdvanced;
using ui::MarkStep;
using ui::MarkStepAt;
using ui::WriteAdvancedCaption;

namespace {

// A new dump of one sector in HomeDir, replacing an older one; a failure
// is the run time's error and ends the run.
void WriteSectorDump(ControlPart& program, const std::string& path, const SectorBuffer& sector) {
  run::DataFile file(program.platform, path);
  file.Rewrite(1);
  file.file().BlockWrite(sector, static_cast<uint16_t>(sector.size()));
  file.Close();
}

// Which DOS the dump was taken under, for whoever reads the file later.
std::string DosVersionTail(DosVersionNumber version) {
  switch (version.major) {
    case 7: return " OS: MS Windows'9x ";
    case 6: return " OS: DOS 6." + std::to_string(version.minor);
    case 5: return " OS: DOS 5." + std::to_string(version.minor);
    default: return "";
  }
}

void AppendDosVersion(ControlPart& program, const std::string& path) {
  run::DataFile file(program.platform, path);
  file.Append();
  file.file().Write(DosVersionTail(DosVersion(program.platform)));
  file.Close();
}

[[noreturn]] void StealthTwoAlarm(ControlPart& program) {
  MarkStepAt(program, StealthTwoRow, MarkColumnAdvanced, Mark::Alarm);
  toolkit::TextWindow& crt = program.kit.crt();
  crt.Write("\x07\x07");
  crt.WriteLn();
  ui::MessageDialog(program, "Active Stealth II virus !!!", "The further operation represents danger!", " Warning! ",
                    ui::ButtonsOk, ui::ButtonOk, program.DefaultDialogFrame);
  run::WriteLog(program, "! Active Stealth II virus!");
  run::WriteLog(program, "! The further operation represents danger!");
  run::CriticalError(program, run::StealthTwoError);
}

}  // namespace

void StepInternalBase(ControlPart& program) {
  // The recognition base is compiled in; there is nothing to load.
  BeginStep(program, "  Loading internal base          [ ]");
  MarkStep(program, Mark::Ok);
}

void StepMbrBios(ControlPart& program) {
  BeginStep(program, "  Load MasterBootRecord (bios)   [ ]");
  // A failed read leaves the last good dump where it is.
  if (!ReadMbrBios(program)) {
    MarkStep(program, Mark::Off);
    return;
  }
  MarkStep(program, Mark::Ok);
  const std::string path = program.HomeDir + std::string(BiosMbrFileName);
  WriteSectorDump(program, path, program.Snapshot.MbrBios);
  AppendDosVersion(program, path);
}

void StepMbrInt13(ControlPart& program) {
  BeginStep(program, "  Load MasterBootRecord (i13h)   [ ]");
  MarkStep(program, ReadMbrInt13(program) ? Mark::Ok : Mark::Off);
}

void StepMbrInt25(ControlPart& program) {
  BeginStep(program, "  Load MasterBootRecord (i25h)   [ ]");
  MarkStep(program, ReadMbrInt25(program) ? Mark::Ok : Mark::Off);
}

void StepIdeAndStealth(ControlPart& program) {
  // Both captions stay on screen even when the IDE ports are not to be
  // touched, so the user sees what was left out.
  WriteAdvancedCaption(program, IdeReadRow, "Load MBR (IDE port)     [ ]");
  WriteAdvancedCaption(program, StealthTwoRow, "Search StealthII virus  [ ]");
  if (program.SkipIdeRead) {
    MarkStepAt(program, IdeReadRow, MarkColumnAdvanced, Mark::Off);
    MarkStepAt(program, StealthTwoRow, MarkColumnAdvanced, Mark::Off);
    return;
  }
  const IdeReadOutcome outcome = ReadMbrIde(program);
  const SystemSnapshot& snapshot = program.Snapshot;
  // Green only for data the drive itself delivered: after a time-out the
  // buffer holds the BIOS copy, which says nothing about the IDE path.
  const uint8_t first = snapshot.MbrIde[0];
  if (outcome == IdeReadOutcome::Delivered && first != 0x00 && first != 0xFF) {
    MarkStepAt(program, IdeReadRow, MarkColumnAdvanced, Mark::Ok);
  }
  // The test compares two copies of this pass: without the drive's own
  // (no controller, busy, no data) or the BIOS entry's, nothing was
  // compared and the row stays empty rather than green.
  if (!snapshot.MbrIdeRead || !snapshot.MbrBiosRead) {
    MarkStepAt(program, StealthTwoRow, MarkColumnAdvanced, Mark::Off);
    return;
  }
  // The disk holds something else than the BIOS entry delivers: something
  // sits inside the BIOS path itself.
  if (snapshot.MbrIde != snapshot.MbrBios) StealthTwoAlarm(program);
  MarkStepAt(program, StealthTwoRow, MarkColumnAdvanced, Mark::Ok);
}

void StepMemory(ControlPart& program) {
  BeginStep(program, "  Check memory                   [ ]");
  const uint16_t kb = program.platform.ReadWord(lowlevel::BiosBaseMemoryKb);
  MarkStep(program, kb == lowlevel::StandardBaseMemoryKb ? Mark::Ok : Mark::Warn);
  // The next caption has a single leading blank and needs a fresh row.
  program.kit.crt().WriteLn();
}

void StepMbrStealth(ControlPart& program) {
  // The read paths are compared on the results screen; this line only
  // announces it.
  BeginStep(program, " Search Stealth-algoritm        [ ]");
  MarkStep(program, Mark::Ok);
}

void StepFlash(ControlPart& program) {
  // Nothing is read from the flash memory; the line only shows activity.
  WriteAdvancedCaption(program, FlashRow, "Load FLASH-Memory       [ ]");
  MarkStepAt(program, FlashRow, MarkColumnAdvanced, Mark::Busy);
  MarkStepAt(program, FlashRow, MarkColumnAdvanced, Mark::Ok);
}

void StepBootBios(ControlPart& program) {
  BeginStep(program, "  Load BOOT Record        (bios) [ ]");
  // A failed read leaves the brackets empty and the last dump in place.
  if (!ReadBootBios(program)) return;
  MarkStep(program, Mark::Ok);
  WriteSectorDump(program, program.HomeDir + std::string(BiosBootFileName), program.Snapshot.BootBios);
}

void StepBootInt13(ControlPart& program) {
  BeginStep(program, "  Load BOOT Record        (i13h) [ ]");
  if (ReadBootInt13(program)) MarkStep(program, Mark::Ok);
}

void StepBootStealth(ControlPart& program) {
  BeginStep(program, "  Search Stealth (BOOT Record)   [ ]");
  MarkStep(program, Mark::Ok);
}

void StepCmos(ControlPart& program) {
  // CMOS memory is never read; the line only shows activity.
  WriteAdvancedCaption(program, CmosRow, "Load CMOS-Memory        [ ]");
  MarkStepAt(program, CmosRow, MarkColumnAdvanced, Mark::Ok);
}

}  // namespace zv::control
