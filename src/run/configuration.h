// The configuration file vi98.cfg in HomeDir: one 635-byte record, kept in
// memory as the very bytes of the file (RunPart::Config) so that a rewrite
// sends back unchanged whatever it did not mean to change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "run/run_part.h"

namespace zv::run {

inline constexpr std::string_view ConfigFileName = "vi98.cfg";

// The record's layout: offsets in the file, little-endian.
namespace config_field {
inline constexpr size_t Header = 0;         // length byte, then up to 100 characters
inline constexpr size_t HeaderMaxChars = 100;
inline constexpr size_t FormatStamp = 101;  // 2
inline constexpr size_t IdeToggle = 107;    // 1
inline constexpr size_t BiosRomSum = 108;   // 4
inline constexpr size_t DriveAToggle = 113; // 1
inline constexpr size_t LogToggle = 116;    // 1
inline constexpr size_t BiosEntryOffset = 117;   // 2
inline constexpr size_t BiosEntrySegment = 119;  // 2
inline constexpr size_t Filler = 121;       // 512, scrambled
inline constexpr size_t FillerSize = 512;
inline constexpr size_t HardDiskCount = 633;  // 2
}  // namespace config_field

// Shared with the system table: the layout's version mark.
inline constexpr uint16_t ConfigFormatStamp = 5428;
// The signature text of every file this program writes.
inline constexpr std::string_view ConfigHeaderText = "Zelvanic '98 configuration 1.50";

uint8_t IdeToggle(const RunPart& program);
void SetIdeToggle(RunPart& program, uint8_t value);
uint8_t DriveAToggle(const RunPart& program);
void SetDriveAToggle(RunPart& program, uint8_t value);
uint8_t LogToggle(const RunPart& program);
void SetLogToggle(RunPart& program, uint8_t value);
uint16_t HardDiskCount(const RunPart& program);
void SetHardDiskCount(RunPart& program, uint16_t value);

// Start-up: reads the file, or creates it when it cannot be opened for
// reading and writing (then ConfigCreated is raised).
void LoadConfiguration(RunPart& program);
// Traces int 13h and asks DOS; writes a fresh file for each find in
// segment F000h (DOS's record wins when both find one).
void CreateConfiguration(RunPart& program);
// The record from the file's first 635 bytes, and BiosEntry from it.
void ReadConfiguration(RunPart& program);
// The in-memory record over the file's first record; nothing without a
// file (RunPart::ConfigOnDisk).
void SaveConfiguration(RunPart& program);

}  // namespace zv::run
