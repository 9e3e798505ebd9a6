// One run of the program: every piece of state that lives from start-up to
// the exit, in one object that the main line makes and passes to every
// subsystem. Tests make one, drive a Part through it and throw it away.
//
// Records that the program stores in files (the configuration, the system
// table) are kept in memory as the very bytes of the file, so that a rewrite
// sends back unchanged whatever it did not mean to change; their fields are
// read and written at their offsets by the module that owns the record.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lowlevel/dos_runtime.h"
#include "lowlevel/platform.h"
#include "platform/toolkit/menu_types.h"
#include "platform/toolkit/toolkit.h"

namespace zv {

using SectorBuffer = std::array<uint8_t, 512>;

// What the current control pass read, by path.
struct SystemSnapshot {
  SectorBuffer MbrBios{};
  SectorBuffer MbrInt13{};
  SectorBuffer MbrInt25{};
  SectorBuffer MbrIde{};
  SectorBuffer BootBios{};
  SectorBuffer BootInt13{};
  SectorBuffer FloppyBoot{};
  bool VirusInMbr = false;
};

struct DateStamp {
  uint16_t Year = 0;
  uint16_t Month = 0;
  uint16_t Day = 0;
  uint16_t DayOfWeek = 0;  // 0 = Sunday
};

// The message box's shared rectangle and colours.
struct DialogFrame {
  uint8_t Left = 15;
  uint8_t Top = 5;
  uint8_t Right = 65;
  uint8_t Bottom = 15;
  uint8_t WindowColour = 0x1F;
  uint8_t TextColour = 0x1C;
};

struct Program;
using DialogBody = std::function<void(Program&, const std::string& line1, const std::string& line2,
                                      const DialogFrame& frame)>;

inline constexpr size_t ConfigRecordSize = 635;
inline constexpr size_t SystemTableSize = 2163;

struct Program {
  Program(Platform& platform_in, toolkit::Toolkit& kit_in) : platform(platform_in), kit(kit_in) {}

  Platform& platform;
  toolkit::Toolkit& kit;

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

  // Configuration: the record as the file holds it.
  std::array<uint8_t, ConfigRecordSize> Config{};
  bool ConfigCreated = false;

  // Log: the file "vi98.log" while it is open (OpenLog to the exit routine).
  bool LogOpen = false;
  std::optional<lowlevel::DosFile> LogFile;

  // Start-up environment.
  uint16_t OsType = 0;
  uint16_t OsVersion = 0;

  // Main menu: the lists that were open when the last command was chosen,
  // opened again at the next showing; empty at start-up and after a Setup
  // toggle.
  toolkit::MenuPath MenuPath;

  // Disk service entry and interrupt 13h findings.
  FarAddress BiosEntry;
  uint16_t LastBiosResult = 0;
  FarAddress Int13BeforeOs;
  uint32_t BiosRomSum = 0;
  uint16_t TraceLastSegment = 0;

  // Interrupt 13h tracing: the single-step handler, made callable once a
  // run however often the trace runs, and the register record that DOS's
  // int 13h query hands over (all zero until the first query).
  std::optional<FarAddress> TraceStepHandler;
  Registers DiskQueryRegisters;

  // Control pass.
  SystemSnapshot Snapshot;
  std::array<uint8_t, SystemTableSize> SystemTable{};
  uint16_t LastKey = 0;  // the last key pressed, program-wide

  // The table's BootImage is held in clear (after a creation) rather than
  // scrambled (after a load), so that a rewrite of the MBR image still
  // sends it to the file scrambled.
  bool TableBootImageClear = false;

  // Recognition's findings: the names of the last boot virus and the last
  // boot loader that a classification found (code page 866). A look that
  // finds nothing leaves them as they were.
  std::string VirusName;
  std::string LoaderName;

  // Message dialog.
  DialogFrame DefaultDialogFrame;
  DialogBody DialogBodyProc;

  // Screen font.
  std::optional<std::array<uint8_t, 4096>> SavedFont;

  // CRC-16 fingerprints of the protected files: the table BuildCrcTable
  // fills at start-up, and the attribute word of the file being
  // fingerprinted, held from FileCrc's start until the word is put back.
  std::array<uint16_t, 256> CrcTable{};
  uint16_t SavedAttribute = 0;
};

}  // namespace zv
