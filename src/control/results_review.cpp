#include "control/results_review.h"

#include <algorithm>
#include <array>
#include <span>

#include "control/changed_file_browser.h"
#include "control/mbr_analyzer.h"
#include "control/mbr_review.h"
#include "control/system_table.h"
#include "files/changed_files.h"
#include "files/file_table.h"
#include "lowlevel/bios_data.h"
#include "lowlevel/dos_runtime.h"
#include "lowlevel/sector_paths.h"
#include "platform/toolkit/colours.h"
#include "platform/toolkit/key_codes.h"
#include "platform/toolkit/text_strings.h"
#include "recognition/base_counts.h"
#include "recognition/boot_patterns.h"
#include "recognition/classify_mbr.h"
#include "run/configuration.h"
#include "run/log_file.h"
#include "ui/alarm_sound.h"
#include "ui/message_dialog.h"

namespace zv::control {
namespace {

using recognition::Classification;
using recognition::MbrKind;

using toolkit::Black;
using toolkit::Cyan;
using toolkit::Red;
using toolkit::LightGreen;

constexpr uint8_t RamOkColour = 0x7A;       // light green on grey
constexpr uint8_t RamOddColour = 0xF4;      // blinking red on grey
constexpr uint8_t StatusLineColour = 0x1F;  // white on blue
constexpr int ResultsStatusRow = 24;

// The table update's progress row, in the text area, over the verdicts'
// rule.
constexpr int UpdateRow = 15;
constexpr int UpdateColumn = 2;
constexpr int UpdateRowWidth = 71;
constexpr uint8_t UpdateColour = 0xF0;  // blinking black on grey

// The list is looked for whatever its attributes, as long as it is a file.
constexpr uint8_t AnyPlainFile =
    lowlevel::AttrReadOnly | lowlevel::AttrHidden | lowlevel::AttrSystem | lowlevel::AttrArchive;

// The text area's top left corner on the screen, less one: area row r is
// screen row AreaTop + r.
constexpr int AreaTop = ResultsWindowRect.top;
constexpr int AreaLeft = ResultsWindowRect.left;


constexpr char HorizontalLine = '\xC4';
constexpr int RuleLength = 71;


constexpr std::array<std::string_view, 7> DayNames = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
constexpr std::array<std::string_view, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// " \xA4\xA8\xE1\xAA\xAE\xA2": " дисков" (disks) in code page 866.
constexpr std::string_view DisksWord = " \xA4\xA8\xE1\xAA\xAE\xA2";

void WriteAtArea(ui::ScreenPart& program, std::string_view text, int row, int column, uint8_t attribute) {
  program.kit.FastWrite(text, AreaTop + row, AreaLeft + column, attribute);
}

std::string Rule() { return " " + std::string(RuleLength, HorizontalLine); }

// The colour a verdict is written in, by its kind.
uint8_t KindColour(MbrKind kind) {
  switch (kind) {
    case MbrKind::Infected:
      return Red;
    case MbrKind::Known:
      return LightGreen;
    case MbrKind::NotRecognised:
      break;
  }
  return Cyan;
}

void WriteVerdict(ControlPart& program, std::string_view label, const Classification& verdict) {
  toolkit::TextWindow& crt = program.kit.crt();
  crt.Write(label);
  crt.TextColor(KindColour(verdict.Kind));
  crt.WriteLn(verdict.Text);
  crt.TextColor(Black);
}

// What the verdicts below are measured against: the table's date and the
// size of the built-in bases.
void WriteHeading(ControlPart& program) {
  toolkit::TextWindow& crt = program.kit.crt();
  crt.WriteLn(TableDateLine(program));
  crt.TextColor(Black);
  crt.WriteLn("  Virus bases:   [sectors - " + toolkit::IntToText(recognition::ShownSectorCount) + "] [viruses - " +
              toolkit::IntToText(recognition::ShownVirusCount) + "]");
  crt.TextColor(Black);
  crt.WriteLn(Rule());
}

// The machine's figures, in the top right corner of the text area.
void WriteMemoryAndDisks(ControlPart& program, uint8_t disks) {
  WriteAtArea(program, "RAM:", 1, 62, ResultsWindowColour);
  const uint16_t kb = program.platform.ReadWord(lowlevel::BiosBaseMemoryKb);
  const std::string size = toolkit::LeftPad(toolkit::IntToText(kb), 5) + " Kb";
  if (kb == lowlevel::StandardBaseMemoryKb) {
    WriteAtArea(program, size, 1, 67, RamOkColour);
  } else {
    WriteAtArea(program, size, 1, 67, RamOddColour);
    run::WriteLog(program, "! NON-STANDARD size of memory - " + size);
  }
  WriteAtArea(program, "Disk's:", 2, 59, ResultsWindowColour);
  WriteAtArea(program, toolkit::IntToText(disks), 2, 67, RamOkColour);
}

// A copy whose read failed in this pass holds what an earlier pass (or
// nothing) left: it is not judged, only said to be missing.
void WriteUnread(ControlPart& program, std::string_view label, std::string_view log_prefix) {
  WriteVerdict(program, label, {std::string(NotReadText), MbrKind::NotRecognised});
  run::WriteLog(program, "! " + std::string(log_prefix) + std::string(NotReadText));
}

void WriteMbrVerdict(ControlPart& program, std::string_view label, std::string_view log_prefix, const SectorBuffer& sector,
                     bool read, bool may_set_virus) {
  if (!read) {
    WriteUnread(program, label, log_prefix);
    return;
  }
  const Classification verdict = recognition::ClassifyMbr(sector, program.VirusName, program.LoaderName);
  WriteVerdict(program, label, verdict);
  if (may_set_virus && verdict.Kind == MbrKind::Infected) program.Snapshot.VirusInMbr = true;
  run::WriteLog(program, std::string(log_prefix) + verdict.Text);
}

void WriteBootVerdict(ControlPart& program, std::string_view label, std::string_view log_prefix,
                      const SectorBuffer& sector, bool read) {
  if (!read) {
    WriteUnread(program, label, log_prefix);
    return;
  }
  const Classification verdict = recognition::ClassifyBootRecord(sector);
  WriteVerdict(program, label, verdict);
  run::WriteLog(program, std::string(log_prefix) + verdict.Text);
}

// Two read paths that disagree about one sector: something on the way
// hides what is really there. Both must have been read in this pass.
void WriteStealthLine(ControlPart& program, std::string_view label, const SectorBuffer& bios, const SectorBuffer& int13,
                      bool both_read, std::string_view alarm) {
  toolkit::TextWindow& crt = program.kit.crt();
  crt.Write(label);
  if (!both_read) {
    crt.TextColor(Cyan);
    crt.WriteLn(NotComparedText);
  } else if (bios == int13) {
    crt.TextColor(LightGreen);
    crt.WriteLn(" Ok! ");
  } else {
    crt.TextColor(Red);
    crt.WriteLn(" active Stealth-algoritm !!!");
    run::WriteLog(program, alarm);
  }
  crt.TextColor(Black);
}

// A disk added or gone since the configuration was written. Without a
// configuration file there is no count to compare with, nor to keep.
void ReviewDiskCount(ControlPart& program, uint8_t present) {
  if (!program.ConfigOnDisk) return;
  const uint16_t stored = run::HardDiskCount(program);
  if (stored == present) return;
  const std::string was = toolkit::IntToText(stored);
  const std::string now = toolkit::IntToText(present);
  run::WriteLog(program, "! CHANGES! Changed amount HDD - was: " + was + " has become: " + now);
  const uint8_t answer = ui::MessageDialog(program, "Was: " + was + " has become: " + now + std::string(DisksWord),
                                           "To remember new?", " [The amount of disks was changed!] ", ui::ButtonsYesNo,
                                           ui::ButtonYes, program.DefaultDialogFrame);
  if (answer != ui::ButtonYes) return;
  run::SetHardDiskCount(program, present);
  run::SaveConfiguration(program);
  run::WriteLog(program, "! The new amount HDD is saved: " + now);
}

bool MbrMatchesTable(const ControlPart& program) {
  return TableMbrEquals(program, program.Snapshot.MbrBios);
}

// Which part of the sector differs from the table's copy; the two parts
// cover the whole sector.
std::string MbrChangeLogLine(const SectorBuffer& stored, const SectorBuffer& now) {
  const bool loader = LoaderCodeChanged(stored, now);
  const bool partitions = PartitionTableChanged(stored, now);
  std::string what = loader && partitions ? "code of loader and partition table"
                     : loader             ? "code of loader"
                                          : "partition table";
  return "! CHANGES! Changed MBR - " + what;
}

// The question sits low (rows 18-20) so that the results above
// it stay readable while the user decides.
void ReviewMbr(ControlPart& program) {
  // An MBR this pass could not read is neither a change nor a match, and is
  // never offered for storing.
  if (!program.Snapshot.MbrBiosRead) {
    program.kit.FastWrite(MbrNotReadText, ChangesVerdictRow, VerdictColumn, VerdictChangedColour);
    run::WriteLog(program, "! MBR  [BIOS]: not compared with the table - it could not be read");
    return;
  }
  if (MbrMatchesTable(program)) {
    program.kit.FastWrite(NoChangesText, ChangesVerdictRow, VerdictColumn, VerdictOkColour);
    return;
  }
  run::WriteLog(program, MbrChangeLogLine(TableMbrImage(program), program.Snapshot.MbrBios));
  ui::AlarmSound(program);
  const uint8_t answer =
      ui::MessageDialog(program, "Changes in MasterBootRecord are found!!!", "To map explicitly?", "[ Changes ]",
                        ui::ButtonsYesNo, ui::ButtonYes, program.DefaultDialogFrame.WithRows(18, 20));
  if (answer == ui::ButtonYes) {
    program.kit.cursor().Hide();
    ReviewMbrChange(program);
  }
  program.kit.FastWrite(ChangesFoundText, ChangesVerdictRow, VerdictColumn, VerdictChangedColour);
}

// The comparisons with what the program stored.
void SearchOfChanges(ControlPart& program, uint8_t disks) {
  toolkit::TextWindow& crt = program.kit.crt();
  crt.Write(" (ALL) Search of changes       ");
  const int x = crt.WhereX();
  const int y = crt.WhereY();
  ReviewDiskCount(program, disks);
  ReviewMbr(program);
  crt.GotoXY(x, y);
  crt.WriteLn();
}

// A list left empty means no file changed; it must not be read as a list.
void DropEmptyChangedList(ControlPart& program) {
  lowlevel::DirectorySearch search(program.platform);
  lowlevel::SearchRecord found;
  if (search.FindFirst(files::ChangedFileListName, AnyPlainFile, found) != 0) return;
  if (found.size != 0) return;
  lowlevel::DosFile list(program.platform);
  list.Assign(files::ChangedFileListName);
  list.Erase();
}

void LogChangedFile(ControlPart& program, const files::ChangedFileEntry& entry) {
  const std::string& name = entry.Path;
  if (entry.Deleted) {
    run::WriteLog(program, "! " + name + " - file deleted from disk!");
  } else {
    run::WriteLog(program, "! " + name + " old length: " + toolkit::LongToText(entry.OldSize) +
                                 ", new length: " + toolkit::LongToText(entry.NewSize));
  }
  if (entry.NewSize > entry.OldSize) {
    run::WriteLog(program, name + " difference: +" + toolkit::IntToText(int64_t{entry.NewSize} - entry.OldSize));
  }
  run::WriteLog(program, "! " + name + " old CRC16: " + toolkit::HexWord(entry.OldCrc) +
                               ", new CRC16: " + toolkit::HexWord(entry.NewCrc));
  if (entry.OldCrc != entry.NewCrc) run::WriteLog(program, "! " + name + " CHANGED CRC!");
}

toolkit::WindowId OpenFileDataWindow(ControlPart& program) {
  toolkit::WindowSpec spec;
  spec.rect = FileDataWindowRect;
  spec.framed = true;
  spec.clear = true;
  spec.colours = {FileDataWindowColour, FileDataWindowColour, FileDataHeaderColour};
  spec.header = " Data about the file ";
  spec.shadow = true;
  return program.kit.windows().OpenWindow(spec).id;
}

void BrowseChangedFiles(ControlPart& program, files::ChangedFileList& list) {
  ChangedFileBrowser browser(program, list);
  browser.Run();
}

std::string ChangedCountText(uint32_t count) { return "Changed " + toolkit::IntToText(count) + " files!"; }

// Shown for each file the rebuild takes: only that it is still at work.
void ShowUpdateProgress(files::FilesPart& program, const std::string&, uint16_t) {
  WriteAtArea(program, toolkit::Center(" Updating table... ", UpdateRowWidth), UpdateRow, UpdateColumn, UpdateColour);
  program.kit.FastWrite(" [ Wait ] ", ResultsWindowRect.bottom, 66, UpdateColour);
}

// The question stands high (rows 8-10), clear of the verdicts at the foot
// of the window.
void OfferTableUpdate(ControlPart& program) {
  program.kit.FastWrite(
      " \"Yes\" - to update data in the table, \"No\" - to continue without updating" + std::string(7, ' '),
      ResultsStatusRow, 1, StatusLineColour);
  const uint8_t answer = ui::MessageDialog(program, "You want to update data in the table?", "", " Update table ? ",
                                           ui::ButtonsYesNo, ui::ButtonYes, program.DefaultDialogFrame.WithRows(8, 10));
  if (answer != ui::ButtonYes) return;
  files::BuildFileTable(program, ShowUpdateProgress);
  run::WriteLog(program, "# Table is updated...");
  WriteAtArea(program, std::string(UpdateRowWidth, ' '), UpdateRow, UpdateColumn, ResultsWindowColour);
}

void NoChangedFiles(ControlPart& program) {
  program.kit.FastWrite(NoChangesText, FilesVerdictRow, VerdictColumn, VerdictOkColour);
  run::WriteLog(program, "FILE       :  There are no changed files");
}

// The changed-file list: shown, logged, deleted; then the offer to take
// the files as they are now into the table.
void ReviewFiles(ControlPart& program) {
  program.kit.crt().Write(" (FILE) Files analyze          ");
  if (!program.FilesChecked) {
    program.kit.FastWrite(FilesNotCheckedText, FilesVerdictRow, VerdictColumn, VerdictChangedColour);
    run::WriteLog(program, "! FILE       :  The files are not checked");
    return;
  }
  DropEmptyChangedList(program);
  files::ChangedFileList list(program.platform);
  if (!list.Open()) {
    NoChangedFiles(program);
    return;
  }
  const uint32_t count = list.Count();
  if (count == 0) {
    // Too short for one whole record: nothing in it names a file, and an
    // alarm about no file would be a false one.
    list.Close();
    list.Erase();
    NoChangedFiles(program);
    return;
  }
  const toolkit::WindowId data_window = OpenFileDataWindow(program);
  ui::AlarmSound(program);
  program.kit.FastWrite(ChangedCountText(count), FilesVerdictRow, VerdictColumn, VerdictChangedColour);
  run::WriteLog(program, "! CHANGES! Was changed " + toolkit::IntToText(count) + " files!");

  BrowseChangedFiles(program, list);
  for (uint32_t index = 0; index < count; ++index) LogChangedFile(program, list.Read(index));

  list.Close();
  list.Erase();
  if (data_window != 0) program.kit.windows().DisposeWindow(data_window);
  program.kit.FastWrite(ChangedCountText(count), FilesVerdictRow, VerdictColumn, VerdictChangedColour);
  OfferTableUpdate(program);
}

bool IsEsc(uint16_t key) { return (key & 0xFF) == (toolkit::KeyEsc & 0xFF); }

// An Esc that a dialog of this pass already took from the user
// answers this screen too, but only once: left in place, it would close
// the next pass's screen unseen as well.
void WaitForEsc(ControlPart& program) {
  if (program.AutoMode) return;
  if (IsEsc(program.LastKey)) {
    program.LastKey = 0;
    return;
  }
  while (!IsEsc(program.kit.ReadKey())) {
  }
}

toolkit::WindowId OpenResultsWindow(ControlPart& program) {
  toolkit::WindowSpec spec;
  spec.rect = ResultsWindowRect;
  spec.framed = true;
  spec.clear = true;
  spec.colours = {ResultsWindowColour, ResultsWindowColour, ResultsHeaderColour};
  spec.header = " Results of check ";
  spec.shadow = true;
  return program.kit.windows().OpenWindow(spec).id;
}

}  // namespace

std::string TableDateLine(const ControlPart& program) {
  const run::DateStamp date = TableDate(program);
  const uint16_t weekday = date.DayOfWeek;
  const uint16_t month = date.Month;
  // A damaged table still gets a readable line.
  const std::string_view day_name = weekday < DayNames.size() ? DayNames[weekday] : "??";
  const std::string_view month_name = month >= 1 && month <= MonthNames.size() ? MonthNames[month - 1] : "???";
  return " Table from:     [" + std::string(day_name) + " " + toolkit::IntToText(date.Day) +
         " " + std::string(month_name) + " " + toolkit::IntToText(date.Year) + "]";
}

void ShowResults(ControlPart& program) {
  const toolkit::WindowId window = OpenResultsWindow(program);
  toolkit::TextWindow& crt = program.kit.crt();
  WriteHeading(program);
  const uint8_t disks = lowlevel::CountHardDisks(program);
  WriteMemoryAndDisks(program, disks);

  const SystemSnapshot& snap = program.Snapshot;
  WriteMbrVerdict(program, " (MBR) MasterBootRecord [BIOS] ", "MBR  [BIOS]: ", snap.MbrBios, snap.MbrBiosRead, true);
  WriteMbrVerdict(program, " (MBR) MasterBootRecord [i13h] ", "MBR  [i13h]: ", snap.MbrInt13, snap.MbrInt13Read,
                  false);
  WriteMbrVerdict(program, " (MBR) MasterBootRecord [i25h] ", "MBR  [i25h]: ", snap.MbrInt25, snap.MbrInt25Read,
                  false);
  WriteStealthLine(program, " (MBR) Stealth algoritms       ", snap.MbrBios, snap.MbrInt13,
                   snap.MbrBiosRead && snap.MbrInt13Read, "@ MBR  [BIOS]: active Stealth-algoritm !!!");
  WriteBootVerdict(program, " (BOOT) BootRecord      [BIOS] ", "BOOT [BIOS]: ", snap.BootBios, snap.BootBiosRead);
  WriteBootVerdict(program, " (BOOT) BootRecord      [i13h] ", "BOOT [i13h]: ", snap.BootInt13, snap.BootInt13Read);
  WriteStealthLine(program, " (BOOT) Stealth algoritms      ", snap.BootBios, snap.BootInt13,
                   snap.BootBiosRead && snap.BootInt13Read, "@ BOOT [BIOS]: active Stealth-algoritm !!!");

  SearchOfChanges(program, disks);
  crt.WriteLn(Rule());
  ReviewFiles(program);

  program.kit.cursor().Hide();
  program.kit.FastWrite(toolkit::PadRight(" Esc - exit", toolkit::ScreenColumns), ResultsStatusRow, 1,
                        StatusLineColour);
  program.kit.FastWrite("[ Esc - exit  ]", ResultsWindowRect.bottom, 61, ResultsWindowColour);
  WaitForEsc(program);
  if (window != 0) program.kit.windows().DisposeWindow(window);
}

}  // namespace zv::control
