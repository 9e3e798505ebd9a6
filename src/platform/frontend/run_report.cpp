/*
 * Turns what a run showed and left behind into findings, a status bit mask and the JSON report.
 * FindingsOf searches the screen text, the questions and the exit code; ReportJson does not call
 * it but copies the findings already in the record, so they must be filled in first. The exit
 * code's meaning, by contrast, is worked out while the report is built. Throughout, launcher_code
 * decides whether a code is read as the launcher's or the program's, since the same number can
 * mean different things.
 */
#include "platform/frontend/run_report.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/frontend/cp866_text.h"

namespace zv::frontend {
namespace {

using nlohmann::ordered_json;

// The words must stand within one row, in the same case; a phrase broken across two rows is not
// found.
bool AnyRowHas(const std::vector<std::string>& rows, std::string_view words) {
  for (const auto& row : rows) {
    if (row.find(words) != std::string::npos) return true;
  }
  return false;
}

// These codes are named critical errors by MeaningOf and still count as a failure of the program
// in FindingsOf.
bool IsCriticalError(int code) { return (code >= 150 && code <= 156) || code == 161 || code == 170; }

// The codes MeaningOf explains as the program's own ends. The two lists have to stay in step: a
// code added only there would still be reported as program_failed.
bool IsProgramsOwn(int code) {
  return code == 0 || code == 20 || code == 25 || code == 30 || code == 75 || code == 255;
}

// Four digits and the closing zero fill the buffer exactly; 0x1A becomes "001A".
std::string Hex4(uint16_t value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// No verdict becomes JSON null, which keeps "not judged" apart from "not-recognised". A kind
// outside 0 to 2 is shown as kind 0, so the table is not read past its end.
ordered_json Verdict(const std::optional<SectorVerdict>& verdict) {
  if (!verdict) return nullptr;
  static constexpr const char* Kinds[] = {"not-recognised", "infected", "known"};
  return {{"kind", Kinds[verdict->kind >= 0 && verdict->kind <= 2 ? verdict->kind : 0]},
          {"text", TrimmedUtf8FromCp866(verdict->text)}};
}

}  // namespace

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Each finding has a bit of its own, so sums stay readable: a virus named (4), not checked (16)
// and a failed program (32) give 52.
int Findings::Mask() const {
  return (files_changed ? StatusFilesChanged : 0) | (mbr_changed ? StatusBootAreaChanged : 0) |
         (virus_named ? StatusVirusNamed : 0) | (stealth ? StatusStealth : 0) | (not_checked ? StatusNotChecked : 0) |
         (program_failed ? StatusProgramFailed : 0);
}

// The launcher's codes are settled first and do not reach the program's table: 130 is
// "interrupted" from the launcher, but run-time error 130 from the program.
ExitMeaning MeaningOf(int code, bool launcher_code, const ProgramKnowledge& program) {
  if (launcher_code) {
    switch (code) {
      case 64:
        return {"launcher", "bad options"};
      case 66:
        return {"launcher", "a machine folder that cannot be used"};
      case 71:
        return {"launcher", "the program called into guest code that did not come back"};
      case 124:
        return {"launcher", "the run ended while the program waited for a key that would not come"};
      case 130:
        return {"launcher", "interrupted"};
      default:
        // Codes 129 to 159 stand for 128 plus a signal number, so 139 reads as signal 11. 130 has
        // its own case above and does not get here.
        if (code > 128 && code < 160) return {"launcher", "ended by signal " + std::to_string(code - 128)};
        return {"launcher", "a fault in the launcher or the virtual PC"};
    }
  }
  switch (code) {
    case 0:
      return {"program", "the log file could be neither appended to nor created"};
    case 20:
      return {"program", "the check of files was broken off and Cancel chosen"};
    case 25:
      return {"program", "no system table can be made: the int 13h entry found before DOS is not in the BIOS"};
    case 30:
      return {"program", "the program refuses to run under Windows, OS/2, DESQview or Windows NT"};
    case 75:
      return {"program", "the end after the debug report"};
    case 255:
      return {"program", "a normal end: an automatic pass, or Exit from the menu"};
    default:
      break;
  }
  // Has to come before the last return, which would call these codes run-time errors as well.
  if (IsCriticalError(code)) {
    std::string text = "critical error " + std::to_string(code);
    if (program.critical_error_message) {
      const std::string message = TrimmedUtf8FromCp866(program.critical_error_message(code));
      if (!message.empty()) text += ": " + message;
    }
    return {"critical-error", text};
  }
  return {"run-time-error", "run-time error " + std::to_string(code)};
}

Findings FindingsOf(const std::optional<std::vector<std::string>>& results, const std::vector<std::string>& questions,
                    int exit_code, bool launcher_code) {
  Findings findings;
  // Without a results screen the findings read from it stay false, and not_checked is set below,
  // so a mask without those bits is not mistaken for a clean pass.
  if (results) {
    findings.files_changed = AnyRowHas(*results, "Changed ") && AnyRowHas(*results, " files!");
    findings.mbr_changed = AnyRowHas(*results, "Changes of data are found!");
    findings.virus_named = AnyRowHas(*results, " infected - ");
    findings.stealth = AnyRowHas(*results, "active Stealth-algoritm");
  }
  // A question's first line must match as a whole, unlike the rows above, where a part is enough.
  for (const auto& line : questions) {
    if (line == "Disk in drive A:") findings.virus_named = true;
  }
  // 155 is the program's refusal to go on over an MBR its virus base
  // recognised; 170 its end on an active Stealth II.
  if (!launcher_code && exit_code == 155) findings.virus_named = true;
  if (!launcher_code && exit_code == 170) findings.stealth = true;
  // A copy the pass could not read is named so on the results screen.
  findings.not_checked = !results || AnyRowHas(*results, "it could not be read!") || AnyRowHas(*results, "MBR is not read");
  // A launcher code leaves this false, whatever its number. Exit 155 from the program sets it
  // along with virus_named: 4 and 32, plus 16 if no results screen was seen.
  findings.program_failed = !launcher_code && !IsProgramsOwn(exit_code);
  return findings;
}

std::string ReportJson(const RunRecord& record, const ProgramKnowledge& program) {
  ordered_json report;
  report["schema"] = ReportSchemaVersion;
  report["launcher"] = record.launcher_version;
  report["machine"] = record.machine;
  report["started"] = record.started;
  report["ended"] = record.ended;
  const ExitMeaning meaning = MeaningOf(record.exit_code, record.launcher_code, program);
  report["exit"] = {{"code", record.exit_code}, {"kind", meaning.kind}, {"meaning", meaning.text}};
  report["message"] = record.message.empty() ? ordered_json(nullptr) : ordered_json(record.message);
  report["log"] = record.log_lines;
  report["results_screen"] = record.results_screen ? ordered_json(*record.results_screen) : ordered_json(nullptr);
  report["boot"] = {{"end", record.boot.end}, {"drive", record.boot.drive}, {"at", record.boot.at}, {"text", record.boot.text},
                    {"screen", record.boot.screen}};
  report["resets"] = record.resets;
  // Made an array at once, so that a run without changed files gives [] and not null; the drives
  // and disks below do the same.
  ordered_json changed = ordered_json::array();
  for (const auto& file : record.changed_files) {
    changed.push_back({{"path", Utf8FromCp866(file.path)},
                       {"old_size", file.old_size},
                       {"new_size", file.new_size},
                       {"old_crc", Hex4(file.old_crc)},
                       {"new_crc", Hex4(file.new_crc)},
                       {"deleted", file.deleted}});
  }
  report["changed_files"] = changed;
  ordered_json drives = ordered_json::array();
  for (const auto& drive : record.drives) {
    if (drive.disk) {
      // A drive on a partition: its disk and partition instead of a folder.
      drives.push_back({{"letter", std::string(1, drive.letter)}, {"folder", nullptr}, {"disk", *drive.disk},
                        {"partition", drive.partition}});
    } else {
      // A folder drive gets no "disk" or "partition" key at all, while a partition drive keeps
      // "folder" as null.
      drives.push_back({{"letter", std::string(1, drive.letter)}, {"folder", drive.folder}});
    }
  }
  report["drives"] = drives;
  ordered_json disks = ordered_json::array();
  for (const auto& disk : record.disks) {
    ordered_json entry{{"drive", disk.drive}, {"image", disk.image}, {"present", disk.present}, {"size", disk.size}};
    // BIOS numbers from 0x80 up are hard disks. The keys differ by kind, so a reader must look at
    // "drive" before expecting "mbr" or "boot_sector".
    if (disk.drive >= 0x80) {
      entry["mbr"] = Verdict(disk.mbr);
      entry["boot_record"] = Verdict(disk.boot_record);
    } else {
      entry["boot_sector"] = Verdict(disk.boot_sector);
    }
    disks.push_back(entry);
  }
  report["disks"] = disks;
  const Findings& f = record.findings;
  report["findings"] = {{"files_changed", f.files_changed}, {"mbr_changed", f.mbr_changed},
                        {"virus_named", f.virus_named},     {"stealth", f.stealth},
                        {"not_checked", f.not_checked},     {"program_failed", f.program_failed},
                        {"status", f.Mask()}};
  // dump throws on a string that is not valid UTF-8. Paths and verdicts in code page 866 are
  // converted on the way in; the record's other strings go in as they are and must already be
  // UTF-8.
  return report.dump(2) + "\n";
}

}  // namespace zv::frontend
