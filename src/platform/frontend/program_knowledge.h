// What the launcher may learn of the program's own formats and verdicts for
// its report: the classification of a boot sector with the program's
// bases, and the records of the program's list of changed files. main()
// hands them in from the program's libraries, so that the launcher reads
// them as the program does without knowing them itself; a launcher without
// them leaves those parts of the report out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace zv::frontend {

struct SectorVerdict {
  int kind = 0;      // 0 not recognised, 1 infected, 2 a known loader or standard sector
  std::string text;  // the program's words, code page 866
};

struct ChangedFileReport {
  std::string path;  // code page 866, as DOS named it
  int32_t old_size = 0;
  int32_t new_size = 0;
  uint16_t old_crc = 0;
  uint16_t new_crc = 0;
  bool deleted = false;
};

struct ProgramKnowledge {
  std::function<SectorVerdict(std::span<const uint8_t, 512>)> classify_mbr;
  std::function<SectorVerdict(std::span<const uint8_t, 512>)> classify_boot_record;
  // The changed-file list's DOS name ("vi98f.tmp"), its record size and a
  // record's fields.
  std::string changed_file_list;
  size_t changed_file_record_size = 0;
  std::function<ChangedFileReport(std::span<const uint8_t>)> decode_changed_file;
  // The log's name beside the program ("vi98.log").
  std::string log_name;
  // The message line of a critical error, empty for a number without one.
  std::function<std::string(int)> critical_error_message;
};

}  // namespace zv::frontend
