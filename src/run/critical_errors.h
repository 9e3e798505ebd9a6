// The critical errors: each number beside the message the exit routine
// shows under it. The number is also the exit code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zv::run {

// The system table.
inline constexpr uint16_t CannotCreateTableError = 150;
inline constexpr uint16_t ObsoleteTableError = 151;
inline constexpr uint16_t MbrUnreadableError = 152;
inline constexpr uint16_t BootUnreadableError = 153;
inline constexpr uint16_t CannotOpenTableError = 154;
inline constexpr uint16_t ProtectorInstalledError = 155;
// The file table is to be built and there is no mask list.
inline constexpr uint16_t NoMaskListError = 156;
// The configuration is too short for its record, or its rewrite fails.
inline constexpr uint16_t ObsoleteConfigError = 161;
// The Stealth II virus is active in memory.
inline constexpr uint16_t StealthTwoError = 170;

struct CriticalErrorText {
  uint16_t number;
  std::string_view message;
};

inline constexpr std::array<CriticalErrorText, 9> CriticalErrorTexts{{
    {CannotCreateTableError, "It is impossible to create the table! "},
    {ObsoleteTableError, "The table is obsolete. Delete the file vi98.tbl !!! "},
    {MbrUnreadableError, "It is impossible to read MBR through BIOS..."},
    {BootUnreadableError, "It is impossible to read BOOT through BIOS..."},
    {CannotOpenTableError, "It is impossible to open table!..."},
    {ProtectorInstalledError, "Installed VirusHalt ... It is recommended to delete it!"},
    {NoMaskListError, "Error open files.dat"},
    {ObsoleteConfigError, "Version of table or configuration is obsolete! Delete the file VI98.CFG"},
    {StealthTwoError, "Is active Stealth II virus! The further operation is impossible!"},
}};

// The message line under a critical error's heading; empty for a number
// that has none.
constexpr std::string_view CriticalErrorMessage(uint16_t number) {
  for (const CriticalErrorText& text : CriticalErrorTexts) {
    if (text.number == number) return text.message;
  }
  return {};
}

}  // namespace zv::run
