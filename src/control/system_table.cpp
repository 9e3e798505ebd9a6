#include "control/system_table.h"

#include <algorithm>
#include <span>

#include "ui/step_line.h"
#include "lowlevel/dos_runtime.h"
#include "lowlevel/int13_trace.h"
#include "lowlevel/sector_paths.h"
#include "platform/toolkit/colours.h"
#include "platform/toolkit/text_strings.h"
#include "recognition/virus_base.h"
#include "run/data_file.h"
#include "run/exit_routines.h"
#include "run/log_file.h"
#include "run/random.h"
#include "run/scrambler.h"
#include "ui/message_dialog.h"

namespace zv::control {

using ui::BeginStep;
using ui::Mark;
using ui::MarkStep;
using ui::StepCaptionColour;
namespace {


constexpr uint16_t FillerValues = 255;  // each filler byte is 0-254

// The MBR as the protector guard reads it through int 13h.
constexpr uint16_t FirstHardDisk = 0x80;

// The warning of the int 13h guard.
constexpr toolkit::Rect Int13WarningRect{5, 5, 75, 17};
constexpr uint8_t Int13WarningWindowColour = 0x4F;  // white on red
constexpr uint8_t Int13WarningFrameColour = 0x4E;   // yellow on red
constexpr uint8_t Int13WarningHeaderColour = 0x4B;  // light cyan on red
constexpr int Int13WarningColumns = 68;
using toolkit::Yellow;
using toolkit::White;
using toolkit::Blink;
constexpr int HintRow = 24;
constexpr uint8_t HintAttribute = 0x1F;

std::span<uint8_t> Field(ControlPart& program, size_t at, size_t size) {
  return {program.SystemTable.data() + at, size};
}
std::span<uint8_t> MbrImage(ControlPart& program) { return Field(program, TableMbrImageOffset, TableImageSize); }
std::span<uint8_t> BootImage(ControlPart& program) { return Field(program, TableBootImageOffset, TableImageSize); }

void SetWord(ControlPart& program, size_t at, uint16_t value) {
  program.SystemTable[at] = static_cast<uint8_t>(value & 0xFF);
  program.SystemTable[at + 1] = static_cast<uint8_t>(value >> 8);
}

void SetLong(ControlPart& program, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) program.SystemTable[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A resident protector that owns the MBR would fight every write the
// program may make there later, so nothing goes on while one is visible
// through int 13h. A boot virus seen the same way is no reason to stop:
// the review names it and can write the stored sector back. The read's
// status does not matter: a failed read leaves zeros, which no signature
// matches.
void ProtectorGuard(ControlPart& program) {
  SectorBuffer sector{};
  lowlevel::ReadSectorsInt13(program, FirstHardDisk, 0, 0, 1, 1, sector);
  std::string name;
  if (!recognition::FindResidentProtector(sector, name)) return;
  ui::MessageDialog(program, "Installed protect " + name, "The further operation is impossible!", " Warning! ",
                    ui::ButtonsOk, ui::ButtonOk, program.DefaultDialogFrame);
  run::CriticalError(program, run::ProtectorInstalledError);
}

void WriteCentred(toolkit::TextWindow& crt, std::string_view line) {
  crt.WriteLn(toolkit::Center(line, Int13WarningColumns));
}

// On a first run without a table, DOS's own record of int 13h outside the
// BIOS means something sat on the vector before DOS loaded: a boot loader
// of the user's, or a boot virus. The table would take the present MBR as
// the reference, so the user is told first, and the run goes on only when
// a fresh trace still reaches the BIOS.
void Int13Guard(ControlPart& program) {
  if (program.Int13BeforeOs.segment == lowlevel::BiosRomSegment || !program.ConfigCreated) return;

  toolkit::WindowStack& stack = program.kit.windows();
  toolkit::WindowSpec spec;
  spec.rect = Int13WarningRect;
  spec.framed = true;
  spec.clear = true;
  spec.colours = {Int13WarningWindowColour, Int13WarningFrameColour, Int13WarningHeaderColour};
  spec.header = " Warning! ";
  spec.shadow = true;
  const toolkit::WindowId window = stack.OpenWindow(spec).id;

  toolkit::TextWindow& crt = program.kit.crt();
  crt.TextColor(Yellow);
  WriteCentred(crt, "");
  WriteCentred(crt, "Before loading OS vector 13h showed not in BIOS!");
  WriteCentred(crt, "If you do not use the non-standard loader,");
  WriteCentred(crt, "it is very similar availability of a loading virus!");
  WriteCentred(crt, "");
  crt.TextColor(White);
  WriteCentred(crt, "Press ESC");
  crt.TextColor(Yellow);
  WriteCentred(crt, "");
  WriteCentred(crt, "Significance of vector Int13h before loading OS was " +
                        lowlevel::FarAddressText(program.Int13BeforeOs));
  WriteCentred(crt, "");
  crt.TextColor(White | Blink);
  WriteCentred(crt, "It is recommended to start an antivirus - scaner!");
  crt.TextColor(White);
  program.kit.FastWrite(toolkit::PadRight(" Esc - exit", toolkit::ScreenColumns), HintRow, 1, HintAttribute);

  program.LastKey = program.kit.ReadKey();
  run::WriteLog(program, "! Before loading DOS the vector 13h showed not in BIOS!");

  lowlevel::TraceInt13Entry(program);
  if (program.Int13BeforeOs.segment != lowlevel::BiosRomSegment) run::ExitProgram(program, Int13NotInBiosExit);
  if (window != 0) stack.DisposeWindow(window);
}

void FillHeader(ControlPart& program) {
  program.SystemTable[TableHeaderOffset] = static_cast<uint8_t>(TableHeaderText.size());
  for (size_t i = 0; i < TableHeaderMaxChars; ++i) {
    program.SystemTable[TableHeaderOffset + 1 + i] =
        i < TableHeaderText.size() ? static_cast<uint8_t>(TableHeaderText[i]) : 0;
  }
}

void FillFiller(ControlPart& program, size_t at) {
  for (uint8_t& byte : Field(program, at, TableFillerSize)) {
    byte = static_cast<uint8_t>(run::Random(program, FillerValues));
  }
}

uint16_t Word(const ControlPart& program, size_t at) {
  return static_cast<uint16_t>(program.SystemTable[at] | (program.SystemTable[at + 1] << 8));
}

}  // namespace

SectorBuffer TableMbrImage(const ControlPart& program) {
  SectorBuffer image;
  std::copy_n(program.SystemTable.begin() + TableMbrImageOffset, TableImageSize, image.begin());
  return image;
}

bool TableMbrEquals(const ControlPart& program, const SectorBuffer& sector) {
  return std::equal(sector.begin(), sector.end(), program.SystemTable.begin() + TableMbrImageOffset);
}

uint16_t TableFormatStampField(const ControlPart& program) { return Word(program, TableFormatStampOffset); }

run::DateStamp TableDate(const ControlPart& program) {
  return {Word(program, TableYearOffset), Word(program, TableMonthOffset), Word(program, TableDayOffset),
          Word(program, TableDayOfWeekOffset)};
}

std::string TablePath(const ControlPart& program) { return program.HomeDir + std::string(TableFileName); }

void LoadSystemTable(ControlPart& program) {
  ProtectorGuard(program);
  program.kit.crt().TextColor(StepCaptionColour);
  BeginStep(program, " Load and check table           [ ]");

  run::DataFile file(program.platform, TablePath(program));
  if (file.TryReset(SystemTableSize) != 0) {
    Int13Guard(program);
    CreateSystemTable(program);
  } else {
    if (file.file().TryBlockRead(program.SystemTable, 1) != 0) {
      // The message asks the user to delete the file.
      file.TryCloseLeavingVisible();
      run::CriticalError(program, run::ObsoleteTableError);
    }
    run::Unscramble(MbrImage(program));
    program.TableBootImageClear = false;
    file.Close();
  }
  MarkStep(program, Mark::Ok);
}

void CreateSystemTable(ControlPart& program) {
  // The sectors first, the file after: a read that fails must leave no
  // empty table behind, which every later run would turn down as obsolete
  // instead of naming the read that failed.
  if (!lowlevel::ReadMbrBios(program)) run::CriticalError(program, run::MbrUnreadableError);
  if (!lowlevel::ReadBootBios(program)) run::CriticalError(program, run::BootUnreadableError);
  std::ranges::copy(program.Snapshot.MbrBios, MbrImage(program).begin());
  run::Scramble(MbrImage(program));
  std::ranges::copy(program.Snapshot.BootBios, BootImage(program).begin());
  run::Scramble(BootImage(program));

  FillHeader(program);
  SetWord(program, TableFormatStampOffset, TableFormatStamp);
  SetLong(program, TableBiosRomSumOffset, program.BiosRomSum);
  SetWord(program, TableYearOffset, program.StartDate.Year);
  SetWord(program, TableMonthOffset, program.StartDate.Month);
  SetWord(program, TableDayOffset, program.StartDate.Day);
  SetWord(program, TableDayOfWeekOffset, program.StartDate.DayOfWeek);
  FillFiller(program, TableFiller1Offset);
  FillFiller(program, TableFiller2Offset);

  run::DataFile file(program.platform, TablePath(program));
  if (file.TryRewrite(SystemTableSize) != 0) run::CriticalError(program, run::CannotCreateTableError);
  file.WriteWholeOrErase(program.SystemTable);
  run::Unscramble(MbrImage(program));
  run::Unscramble(BootImage(program));
  program.TableBootImageClear = true;
}

void RewriteTableMbr(ControlPart& program) {
  // A copy this pass could not read is whatever an earlier pass or nothing
  // left: never the new reference.
  if (!program.Snapshot.MbrBiosRead) return;
  run::DataFile file(program.platform, TablePath(program));
  if (file.TryReset(SystemTableSize) != 0) run::CriticalError(program, run::CannotOpenTableError);

  std::ranges::copy(program.Snapshot.MbrBios, MbrImage(program).begin());
  // The record goes out as the file last had it, but for the new image:
  // both images scrambled, whichever way they are held in memory.
  std::array<uint8_t, SystemTableSize> record = program.SystemTable;
  run::Scramble(std::span(record).subspan(TableMbrImageOffset, TableImageSize));
  if (program.TableBootImageClear) run::Scramble(std::span(record).subspan(TableBootImageOffset, TableImageSize));
  file.file().BlockWrite(record, 1);
  file.Close();
}

}  // namespace zv::control
