/*
 * Shows where the master boot record in the table and the one read through the BIOS differ, and
 * what each is recognised as. AnalyzeMbr compares loader code and partition table separately, then
 * has ClassifyMbr name the old and the new sector. The closing verdict from TotalVerdict goes by
 * the new sector's kind alone; the byte comparisons do not enter into it. No sector is repaired or
 * stored here: the window stays until Esc, and the caller decides what comes next.
 */
#include "control/mbr_analyzer.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "control/system_table.h"
#include "platform/toolkit/key_codes.h"
#include "recognition/classify_mbr.h"

namespace zv::control {
namespace {

constexpr int EscBackRow = 20;  // on the window's bottom frame line
constexpr int EscBackColumn = 61;
constexpr uint8_t EscCharacter = 0x1B;

// Both ends are inclusive, hence the last + 1 for the end iterator: 446 to 511 compares 66 bytes.
bool RangeDiffers(const SectorBuffer& a, const SectorBuffer& b, size_t first, size_t last) {
  return !std::equal(a.begin() + static_cast<std::ptrdiff_t>(first), a.begin() + static_cast<std::ptrdiff_t>(last + 1),
                     b.begin() + static_cast<std::ptrdiff_t>(first));
}

// Writes at a row and column of the window's interior, cut at its right
// edge so that a long name never runs over the frame.
void WriteAt(ControlPart& program, const toolkit::Rect& interior, int row, int column, std::string_view text,
             uint8_t attribute) {
  // With an interior spanning columns 3 to 76, column 12 lands on screen column 14 and leaves 76 -
  // 14 + 1 = 63 characters.
  const int room = interior.right - (interior.left + column - 1) + 1;
  if (room <= 0) return;
  program.kit.FastWrite(text.substr(0, static_cast<size_t>(room)), interior.top + row - 1,
                        interior.left + column - 1, attribute);
}

// A recognised loader is called standard even when it differs from the stored one.
std::string TotalVerdict(recognition::MbrKind kind, uint8_t& attribute) {
  switch (kind) {
    case recognition::MbrKind::Infected:
      attribute = AnalyzerVirusColour;
      return "VIRUS IS DETECTED! Select item \"Restore\"!";
    case recognition::MbrKind::Known:
      attribute = AnalyzerStandardColour;
      return "The sector is standart. Update the table";
    case recognition::MbrKind::NotRecognised:
      break;
  }
  attribute = AnalyzerChangedColour;
  return "Sector is suspicious on availability of a virus!";
}

}  // namespace

// A difference at byte 450 alone leaves this false and makes PartitionTableChanged true.
bool LoaderCodeChanged(const SectorBuffer& old_mbr, const SectorBuffer& new_mbr) {
  return RangeDiffers(old_mbr, new_mbr, LoaderCodeFirst, LoaderCodeLast);
}

bool PartitionTableChanged(const SectorBuffer& old_mbr, const SectorBuffer& new_mbr) {
  return RangeDiffers(old_mbr, new_mbr, PartitionTableFirst, PartitionTableLast);
}

void AnalyzeMbr(ControlPart& program) {
  toolkit::Toolkit& kit = program.kit;
  const SectorBuffer old_mbr = TableMbrImage(program);
  const SectorBuffer& new_mbr = program.Snapshot.MbrBios;

  toolkit::WindowSpec spec;
  spec.rect = AnalyzerWindowRect;
  spec.colours = {AnalyzerWindowColour, AnalyzerFrameColour, AnalyzerFrameColour};
  spec.header = "[ Analyzer ]";
  spec.shadow = true;
  const toolkit::WindowResult window = kit.windows().OpenWindow(spec);
  const toolkit::Rect interior = toolkit::InteriorOf(AnalyzerWindowRect, true);

  WriteAt(program, interior, 1, 6, "[MBR]", AnalyzerLabelColour);
  if (LoaderCodeChanged(old_mbr, new_mbr)) {
    WriteAt(program, interior, 1, 12, "Code of loader is changed!", AnalyzerChangedColour);
  } else {
    WriteAt(program, interior, 1, 12, "Code of loader was NOT changed.", AnalyzerLabelColour);
  }
  WriteAt(program, interior, 2, 5, "[Part]", AnalyzerLabelColour);
  if (PartitionTableChanged(old_mbr, new_mbr)) {
    WriteAt(program, interior, 2, 12, "Partition table is changed!", AnalyzerChangedColour);
  } else {
    WriteAt(program, interior, 2, 12, "Partition table was NOT changed.", AnalyzerLabelColour);
  }

  // Both calls are handed the same VirusName and LoaderName, so the new sector goes last: what the
  // second call writes there describes the sector read from the disk.
  const recognition::Classification old_kind = recognition::ClassifyMbr(old_mbr, program.VirusName, program.LoaderName);
  const recognition::Classification new_kind = recognition::ClassifyMbr(new_mbr, program.VirusName, program.LoaderName);
  WriteAt(program, interior, 3, 1, " [Old MBR]", AnalyzerLabelColour);
  WriteAt(program, interior, 3, 11, old_kind.Text, AnalyzerLabelColour);
  WriteAt(program, interior, 4, 2, "[New MBR]", AnalyzerLabelColour);
  WriteAt(program, interior, 4, 11, new_kind.Text, AnalyzerChangedColour);

  WriteAt(program, interior, 6, 4, "[Total]", AnalyzerLabelColour);
  uint8_t total_attribute = AnalyzerChangedColour;
  const std::string total = TotalVerdict(new_kind.Kind, total_attribute);
  WriteAt(program, interior, 6, 12, total, total_attribute);

  // Given in screen coordinates, because the frame line lies outside the interior from which
  // WriteAt counts its rows and columns.
  kit.FastWrite("[ ESC - back ]", EscBackRow, EscBackColumn, AnalyzerChangedColour);
  // The low byte of the key holds the character; other keys are read and dropped.
  while ((kit.ReadKey() & 0xFF) != EscCharacter) {
  }
  if (window) kit.windows().DisposeWindow(window.id);
}

}  // namespace zv::control
