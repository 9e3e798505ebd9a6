#include "files/drive_a_check.h"

#include <string>

#include "ui/step_line.h"
#include "lowlevel/sector_paths.h"
#include "recognition/classify_mbr.h"
#include "run/log_file.h"
#include "ui/message_dialog.h"

namespace zv::files {
namespace {

using recognition::Classification;
using recognition::MbrKind;

constexpr uint8_t DriveA = 0x00;

constexpr uint8_t Int13Vector = 0x13;
constexpr uint8_t DriveParameters = 0x08;

// The BIOS status of a write onto a write-protected diskette.
constexpr uint8_t WriteProtectedStatus = 0x03;

constexpr std::string_view VirusLogPrefix = "@ ATTENTION! The disk in the drive A:";
constexpr std::string_view WarningTitle = " Warning! ";

Classification ReadAndClassify(FilesPart& program) {
  // A failed read leaves FloppyBoot as the last check cleared it, all
  // zeros, which classifies as nothing recognised.
  lowlevel::ReadFloppyBoot(program, DriveA);
  ui::MarkStep(program, ui::Mark::Ok);
  return recognition::ClassifyMbr(program.Snapshot.FloppyBoot, program.VirusName, program.LoaderName);
}

void Tell(FilesPart& program, std::string_view log_line, std::string_view line1, std::string_view line2) {
  run::WriteLog(program, log_line);
  ui::MessageDialog(program, line1, line2, WarningTitle, ui::ButtonsOk, ui::ButtonOk, program.DefaultDialogFrame);
}

// The standard sector describes a 1.44 MB diskette and goes on one as it
// is; a diskette of another standard format gets the same boot program
// with its own parameter block, and one whose format the program cannot
// name is not touched, since a wrong block would make DOS misread its FAT
// and directory and lose its files.
void CureDiskette(FilesPart& program) {
  const std::optional<DisketteGeometry> geometry = DisketteDriveGeometry(program, DriveA);
  const DisketteFormat* format = geometry ? FindDisketteFormat(*geometry) : nullptr;
  if (!format) {
    Tell(program, "! The disk in the drive A: is not cured - its format is not a standard one",
         "This diskette's format is not a standard one!", "It was not cured.");
    return;
  }

  if (lowlevel::WriteFloppyBoot(program, DriveA, StandardBootSectorFor(*format))) return;

  // The user asked for a cure and must not think the virus is gone.
  if (Registers::High(program.LastBiosResult) == WriteProtectedStatus) {
    Tell(program, "! The disk in the drive A: is write-protected - it was left as it is",
         "The diskette is write-protected!", "It was left as it is.");
  } else {
    Tell(program, "! The disk in the drive A: could not be written - it was not cured",
         "The diskette could not be written!", "It was not cured.");
  }
}

}  // namespace

void CheckDriveA(FilesPart& program) {
  Classification verdict = ReadAndClassify(program);
  // One more look only at a sector nothing was recognised in: a drive that
  // was not ready the first time may be by now.
  if (verdict.Kind == MbrKind::NotRecognised) verdict = ReadAndClassify(program);

  if (verdict.Kind == MbrKind::Infected) {
    run::WriteLog(program, std::string(VirusLogPrefix) + verdict.Text);
    const uint8_t answer = ui::MessageDialog(program, "Disk in drive A:", verdict.Text, " VIRUS found!     ",
                                             ui::ButtonsOkCancel, ui::ButtonCancel, program.DefaultDialogFrame);
    if (answer == ui::ButtonOk) CureDiskette(program);
  }

  program.Snapshot.FloppyBoot.fill(0);
}

std::optional<DisketteGeometry> DisketteDriveGeometry(FilesPart& program, uint8_t drive) {
  Registers regs;
  regs.set_ah(DriveParameters);
  regs.set_dl(drive);
  regs.flags = FlagInterrupt;
  program.platform.Interrupt(Int13Vector, regs);
  if (regs.Carry()) return std::nullopt;
  DisketteGeometry geometry;
  geometry.DriveType = regs.bl();
  geometry.MaxCylinder = static_cast<uint16_t>(regs.ch() | ((regs.cl() & 0xC0) << 2));
  geometry.MaxSector = static_cast<uint8_t>(regs.cl() & 0x3F);
  geometry.MaxHead = regs.dh();
  return geometry;
}

}  // namespace zv::files
