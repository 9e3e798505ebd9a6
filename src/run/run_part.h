// The run's own part, below every subsystem that reports: where the program
// lives and when it started, the run mode and the switches, the
// configuration record and the log. The log, the configuration and the ways
// out of the program beside it work on this part.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "lowlevel/dos_runtime.h"
#include "ui/screen_part.h"

namespace zv::run {

struct DateStamp {
  uint16_t Year = 0;
  uint16_t Month = 0;
  uint16_t Day = 0;
  uint16_t DayOfWeek = 0;  // 0 = Sunday
};

inline constexpr size_t ConfigRecordSize = 635;

struct RunPart : ui::ScreenPart {
  using ScreenPart::ScreenPart;

  // Start-up and run modes.
  std::string HomeDir;
  DateStamp StartDate;
  uint8_t SavedVideoMode = 3;
  bool UseScreenFont = true;
  uint32_t RandomSeed = 0;  // the run time's generator; only filler bytes use it

  // Command-line switches and the skip flags they and the toggles give.
  bool AutoMode = false;
  bool DebugReport = false;
  bool SwitchNP = false;
  bool SwitchNF = false;
  bool SwitchNL = false;
  bool SkipIdeRead = false;
  bool SkipDriveA = false;
  bool LogOff = false;

  // Configuration: the record as the file holds it (configuration.h reads
  // and writes its fields), kept as the very bytes of the file so that a
  // rewrite sends back unchanged whatever it did not mean to change.
  std::array<uint8_t, ConfigRecordSize> Config{};
  bool ConfigCreated = false;
  // A vi98.cfg was read or written in this run. Without one (the trace
  // found no ROM entry to record) a setting holds for this run only.
  bool ConfigOnDisk = false;

  // Log: the file "vi98.log" while it is open (OpenLog to the exit routine).
  bool LogOpen = false;
  std::optional<lowlevel::DosFile> LogFile;

  uint16_t LastKey = 0;  // the last key pressed, program-wide
};

}  // namespace zv::run
