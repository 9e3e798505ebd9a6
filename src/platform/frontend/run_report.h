// The report of a run (--report) and the findings' exit status (--status).
// The findings are read from what the program showed and left: its results
// screen, the questions it asked, its exit code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/frontend/program_knowledge.h"

namespace zv::frontend {

// The report's layout; raised whenever a field changes meaning or goes.
inline constexpr int ReportSchemaVersion = 1;

// The bits of --status.
inline constexpr int StatusFilesChanged = 1;
inline constexpr int StatusBootAreaChanged = 2;
inline constexpr int StatusVirusNamed = 4;
inline constexpr int StatusStealth = 8;
inline constexpr int StatusNotChecked = 16;
inline constexpr int StatusProgramFailed = 32;

struct Findings {
  bool files_changed = false;
  bool mbr_changed = false;
  bool virus_named = false;
  bool stealth = false;
  bool not_checked = false;
  bool program_failed = false;

  int Mask() const;
};

// What an exit code says, for the report.
struct ExitMeaning {
  std::string kind;  // "program", "critical-error", "run-time-error" or "launcher"
  std::string text;
};
ExitMeaning MeaningOf(int code, bool launcher_code, const ProgramKnowledge& program);

// `results`: the results screen's rows as last shown, if it was;
// `questions`: the first lines of the questions waited at.
Findings FindingsOf(const std::optional<std::vector<std::string>>& results, const std::vector<std::string>& questions,
                    int exit_code, bool launcher_code);

struct DiskReport {
  int drive = 0;  // BIOS number: 0x80, 0x81, ..., 0x00 for A:
  std::string image;
  bool present = false;
  uint64_t size = 0;
  // Hard disks: the MBR and the boot record at cylinder 0, head 1, sector
  // 1; a diskette: its boot sector, judged as the program judges it.
  std::optional<SectorVerdict> mbr;
  std::optional<SectorVerdict> boot_record;
  std::optional<SectorVerdict> boot_sector;
};

struct DriveReport {
  char letter = 'C';
  std::string folder;           // empty for a drive on a disk partition
  std::optional<uint8_t> disk;  // the BIOS drive of a drive on a partition
  int partition = 0;
};

// Where the boot before DOS ended and why.
struct BootSummary {
  std::string end;  // "off", "no-boot-sector", "handed-over", "key-wait", ...
  int drive = 0;
  std::string at;   // SSSS:OOOO
  std::string text; // one line for people
  std::vector<std::string> screen;  // the text rows it left on the screen, as they were
};

struct RunRecord {
  std::string launcher_version;
  std::string machine;
  std::string started;  // ISO 8601, UTC
  std::string ended;
  int exit_code = 0;
  bool launcher_code = false;  // the code is the launcher's own, not the program's
  std::string message;         // what the launcher said on standard error
  std::vector<std::string> log_lines;  // this run's, UTF-8
  std::optional<std::vector<std::string>> results_screen;
  std::vector<ChangedFileReport> changed_files;
  std::vector<DriveReport> drives;
  std::vector<DiskReport> disks;
  Findings findings;
  BootSummary boot;  // the last boot: since power-on, or since the last reset
  int resets = 0;
};

// The time now, ISO 8601 in UTC to the second: "2026-12-24T21:36:45Z".
std::string UtcNow();

// The JSON text of the report, ending in a new line.
std::string ReportJson(const RunRecord& record, const ProgramKnowledge& program);

}  // namespace zv::frontend
