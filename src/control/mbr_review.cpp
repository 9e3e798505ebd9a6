/*
 * Leads the user from the warning about a changed master boot record to a decision.
 * ReviewMbrChange classifies the sector in the Snapshot, draws the warning and loops over the
 * option bar. The analyzer only shows details and comes back to the bar; a restore goes through
 * AskAndRestore to RestoreMbr, and returns to the bar unless it succeeds; Continue may make the
 * new sector the table's reference and ends the review. The Snapshot's MbrBios and VirusInMbr must
 * therefore be filled before the review starts.
 */
#include "control/mbr_review.h"

#include <string>

#include "control/mbr_analyzer.h"
#include "control/option_bar.h"
#include "control/system_table.h"
#include "lowlevel/sector_paths.h"
#include "platform/toolkit/colours.h"
#include "platform/toolkit/text_strings.h"
#include "recognition/classify_mbr.h"
#include "run/log_file.h"
#include "ui/message_dialog.h"

namespace zv::control {
namespace {

using toolkit::White;
using toolkit::Yellow;
using toolkit::LightCyan;
constexpr uint8_t BlinkingYellow = 0x8E;

// Every master boot record ends in 55h AAh.
constexpr size_t BootSignatureOffset = 510;
constexpr uint8_t BootSignatureLow = 0x55;
constexpr uint8_t BootSignatureHigh = 0xAA;

// Function 03h for one sector, cylinder 0 sector 1, head 0 of drive 80h.
constexpr uint16_t WriteOneSector = 0x0301;
// The high byte is the cylinder and the low byte the sector, which the BIOS counts from 1. In the
// next value the high byte is the head and the low byte the drive, 80h being the first hard disk.
constexpr uint16_t CylinderZeroSectorOne = 0x0001;
constexpr uint16_t HeadZeroFirstHardDisk = 0x0080;

void WriteStatus(ControlPart& program, std::string_view text, int width) {
  program.kit.FastWrite(toolkit::PadRight(text, width), StatusRow, 1, StatusColour);
}

// The window's interior, columns 8 to 72, is 65 wide; 64 characters stop short of its edge, so the
// line ends by WriteLn and not by wrapping.
void WriteCentred(ControlPart& program, uint8_t colour, std::string_view line) {
  program.kit.crt().TextColor(colour);
  program.kit.crt().WriteLn(toolkit::Center(line, WarningTextWidth));
}

void WriteLegalChangeText(ControlPart& program) {
  for (std::string_view line : {"Change system areas can be called as by operations ",
                                "of a virus, and legal operations a number programs.",
                                "For example, the change can take place for want to ",
                                "installation of the new version operating system.  ",
                                "You can restore a former state, saved in to table  ",
                                "ZV ' 98 or to continue review of changes.         "}) {
    WriteCentred(program, Yellow, line);
  }
  for (std::string_view line : {"If you are not sure, whether it is necessary to    ",
                                "restore loading sector, stop operation on the      ",
                                "computer and address to the expert.                "}) {
    WriteCentred(program, LightCyan, line);
  }
  program.kit.crt().TextColor(Yellow);
}

void WriteVirusText(ControlPart& program) {
  program.kit.crt().WriteLn("\x07");
  WriteCentred(program, Yellow, "Change of system areas is called by operations  ");
  WriteCentred(program, Yellow, "of a VIRUS!");
  WriteCentred(program, White, "Found virus  - " + program.VirusName);
  WriteCentred(program, Yellow, "You can restore a former state, saved in ");
  WriteCentred(program, Yellow, "system table ZV ' 98 ");
  WriteCentred(program, Yellow, "It is recommended TO RESTORE changed sector!!!");
}

void WriteWarningText(ControlPart& program) {
  WriteCentred(program, White, "On the disk the suspicious changes - are detected  ");
  WriteCentred(program, White, "characteristic for viruses!");
  WriteCentred(program, BlinkingYellow, "");
  WriteCentred(program, BlinkingYellow, "MASTER-BOOT sector was changed!");
  WriteCentred(program, Yellow, "");
  // The flag from the Snapshot picks the text, but the virus name printed comes from the
  // ClassifyMbr call in ReviewMbrChange, which must therefore run first.
  if (program.Snapshot.VirusInMbr) {
    WriteVirusText(program);
  } else {
    WriteLegalChangeText(program);
  }
}

// The disk now holds the old sector, but whatever changed it may still be
// in memory: only a restart makes the machine trust its disk again, so the
// program goes no further. Each showing waits for the user, so the loop
// never runs on its own.
[[noreturn]] void ShowRestoredForEver(ControlPart& program) {
  for (;;) {
    const uint8_t answer = ui::MessageDialog(program, RestoredLine1, RestoredLine2, RestoringTitle, ui::ButtonsOk,
                                             ui::ButtonOk, program.DefaultDialogFrame);
    // Without its window the box cannot wait itself; a key stands in.
    if (answer == ui::ButtonNone) program.kit.ReadKey();
  }
}

void AskAndRestore(ControlPart& program) {
  const uint8_t answer = ui::MessageDialog(program, "Change can be irreparable!", "You are sure ?", " !!! ",
                                           ui::ButtonsYesNo, ui::ButtonNo, program.DefaultDialogFrame);
  // Any answer but Yes, including ButtonNone from a box without its window, leaves the disk alone.
  if (answer != ui::ButtonYes) return;
  switch (RestoreMbr(program)) {
    case RestoreOutcome::Restored:
      // Logged before the message, because ShowRestoredForEver does not return; for the same
      // reason this case needs no break.
      run::WriteLog(program, "! MBR is restored from the table");
      ShowRestoredForEver(program);
    case RestoreOutcome::Refused:
      run::WriteLog(program, "! MBR is not restored - the copy in the table is damaged");
      ui::MessageDialog(program, DamagedImageLine1, DamagedImageLine2, RestoringTitle, ui::ButtonsOk, ui::ButtonOk,
                        program.DefaultDialogFrame);
      return;
    case RestoreOutcome::Failed:
      run::WriteLog(program, "! MBR is not restored - the disk refused the write");
      ui::MessageDialog(program, NotRestoredLine1, NotRestoredLine2, RestoringTitle, ui::ButtonsOk, ui::ButtonOk,
                        program.DefaultDialogFrame);
      return;
  }
}

}  // namespace

void ContinueReview(ControlPart& program) {
  // An infected sector must not become the reference: StepMatchingData would find it equal to the
  // table on later passes and mark it Ok.
  if (!program.ConfigCreated && !program.Snapshot.VirusInMbr) {
    WriteStatus(program, " Yes - to save changed, No - to not save", 79);
    const uint8_t answer =
        ui::MessageDialog(program, "If you doubt - address to the expert!", "To update the table?", " Changes! ",
                          ui::ButtonsYesNo, ui::ButtonYes, program.DefaultDialogFrame);
    // After any other answer the table keeps its older copy, so the next pass finds the same
    // difference again.
    if (answer == ui::ButtonYes) {
      RewriteTableMbr(program);
      run::WriteLog(program, "! The new MBR is saved in the table");
      WriteStatus(program, " Ok - continue", 80);
    }
  }
  WriteStatus(program, "", 79);
}

RestoreOutcome RestoreMbr(ControlPart& program) {
  // The call's buffer is also where a read would land; the table's copy
  // stays as it is.
  SectorBuffer image = TableMbrImage(program);
  // One failed test is enough to refuse, and both come before the disk is touched. An image of
  // zeros, for example, already fails at offset 510, where 00h is not 55h.
  if (image[BootSignatureOffset] != BootSignatureLow || image[BootSignatureOffset + 1] != BootSignatureHigh ||
      TableFormatStampField(program) != TableFormatStamp) {
    return RestoreOutcome::Refused;
  }
  // The whole sector is written, so the stored partition table goes back along with the loader
  // code and replaces partition entries changed since that copy was taken.
  return lowlevel::CallBiosDisk(program, WriteOneSector, CylinderZeroSectorOne, HeadZeroFirstHardDisk, image)
             ? RestoreOutcome::Restored
             : RestoreOutcome::Failed;
}

void ReviewMbrChange(ControlPart& program) {
  toolkit::Toolkit& kit = program.kit;
  // Fills VirusName for the warning when the sector is infected.
  recognition::ClassifyMbr(program.Snapshot.MbrBios, program.VirusName, program.LoaderName);

  toolkit::WindowSpec spec;
  spec.rect = WarningWindowRect;
  spec.colours = {WarningWindowColour, WarningFrameColour, WarningFrameColour};
  spec.header = " Warning! ";
  spec.shadow = true;
  const toolkit::WindowResult window = kit.windows().OpenWindow(spec);

  WriteStatus(program, std::string(" Esc - exit") + std::string(40, ' '), 51);
  WriteWarningText(program);

  // Only Continue leaves this loop. Choosing Analyzer, then Restore answered with No, then
  // Continue takes three turns. ChooseReviewOption does not hand Esc back, and it returns Continue
  // when the bar cannot be shown, so the loop ends in that case too.
  for (;;) {
    const ReviewOption option = ChooseReviewOption(program);
    kit.crt().TextColor(White);
    WriteStatus(program, " Esc - exit", 80);
    if (option == ReviewOption::Analyzer) AnalyzeMbr(program);
    if (option == ReviewOption::Restore) AskAndRestore(program);
    if (option == ReviewOption::Continue) {
      ContinueReview(program);
      break;
    }
    // "Scaner": no scanner is started from here; the bar comes back.
  }
  // Reached only after Continue; a successful restore stays in ShowRestoredForEver with this
  // window still open.
  if (window) kit.windows().DisposeWindow(window.id);
}

}  // namespace zv::control
