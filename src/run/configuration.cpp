/*
 * Keeps the program's settings in the byte array program.Config and moves that record whole
 * between memory and disk. Start-up goes through LoadConfiguration, which either reads the file or
 * has CreateConfiguration look for the int 13h entry and build a record around it. The accessors
 * touch memory alone, so a setting changed later reaches the disk only through SaveConfiguration.
 * ConfigOnDisk, raised after a full read or write, decides whether that save does anything.
 */
#include "run/configuration.h"

#include <span>
#include <string>

#include "lowlevel/dos_runtime.h"
#include "lowlevel/int13_trace.h"
#include "lowlevel/sector_paths.h"
#include "run/data_file.h"
#include "run/exit_routines.h"
#include "run/random.h"
#include "run/scrambler.h"

namespace zv::run {
namespace {

using lowlevel::DosFile;

constexpr uint16_t FillerValues = 100;  // each filler byte is 0-99

uint16_t Word(const RunPart& program, size_t at) {
  return static_cast<uint16_t>(program.Config[at] | (program.Config[at + 1] << 8));
}

// Low byte first, whatever the host's own byte order: ConfigFormatStamp 5428 is 1534h, so offset
// 101 gets 34h and offset 102 gets 15h.
void SetWord(RunPart& program, size_t at, uint16_t value) {
  program.Config[at] = static_cast<uint8_t>(value & 0xFF);
  program.Config[at + 1] = static_cast<uint8_t>(value >> 8);
}

void SetLong(RunPart& program, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) program.Config[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string ConfigPath(const RunPart& program) { return program.HomeDir + std::string(ConfigFileName); }

// FarAddress takes the segment first, while the record holds the offset first, at 117, and the
// segment after it, at 119.
FarAddress RecordBiosEntry(const RunPart& program) {
  return {Word(program, config_field::BiosEntrySegment), Word(program, config_field::BiosEntryOffset)};
}

void WriteConfigurationFile(RunPart& program) {

  // The span points into Config itself, so the random bytes and Scramble change the record in
  // place. No other field is scrambled.
  const std::span<uint8_t> filler(program.Config.data() + config_field::Filler, config_field::FillerSize);
  for (uint8_t& byte : filler) byte = static_cast<uint8_t>(Random(program, FillerValues));
  Scramble(filler);

  // A toggle of 1 leaves its feature on; ComputeSkipFlags turns a 0 into a skip.
  SetIdeToggle(program, 1);
  SetDriveAToggle(program, 1);
  SetLogToggle(program, 1);

  SetWord(program, config_field::BiosEntryOffset, program.Int13BeforeOs.offset);
  SetWord(program, config_field::BiosEntrySegment, program.Int13BeforeOs.segment);
  program.BiosEntry = program.Int13BeforeOs;

  // The 31 characters of the text take offsets 1 to 31 and zeros fill the rest up to 100, just
  // before the format stamp at 101.
  program.Config[config_field::Header] = static_cast<uint8_t>(ConfigHeaderText.size());
  for (size_t i = 0; i < config_field::HeaderMaxChars; ++i) {
    program.Config[config_field::Header + 1 + i] =
        i < ConfigHeaderText.size() ? static_cast<uint8_t>(ConfigHeaderText[i]) : 0;
  }
  SetWord(program, config_field::FormatStamp, ConfigFormatStamp);
  SetLong(program, config_field::BiosRomSum, program.BiosRomSum);
  SetWord(program, config_field::HardDiskCount, lowlevel::CountHardDisks(program));

  // Everything asked of the machine first, the file after: a run cut off
  // before the write leaves no empty file that every later run would turn
  // down as obsolete.
  DataFile file(program.platform, ConfigPath(program));
  file.Rewrite(ConfigRecordSize);
  file.WriteWholeOrErase(program.Config);
  // Reached only when the whole record was written, since a failed write leaves by a run-time
  // error.
  program.ConfigOnDisk = true;
}

}  // namespace

uint8_t IdeToggle(const RunPart& program) { return program.Config[config_field::IdeToggle]; }
void SetIdeToggle(RunPart& program, uint8_t value) { program.Config[config_field::IdeToggle] = value; }
uint8_t DriveAToggle(const RunPart& program) { return program.Config[config_field::DriveAToggle]; }
void SetDriveAToggle(RunPart& program, uint8_t value) { program.Config[config_field::DriveAToggle] = value; }
uint8_t LogToggle(const RunPart& program) { return program.Config[config_field::LogToggle]; }
void SetLogToggle(RunPart& program, uint8_t value) { program.Config[config_field::LogToggle] = value; }
uint16_t HardDiskCount(const RunPart& program) { return Word(program, config_field::HardDiskCount); }
void SetHardDiskCount(RunPart& program, uint16_t value) { SetWord(program, config_field::HardDiskCount, value); }

void LoadConfiguration(RunPart& program) {
  // The probe leaves the attributes alone: a read-only file must fail here
  // and count as absent, not be made writable by the archive mark.
  DosFile file(program.platform);
  file.Assign(ConfigPath(program));
  // Every open error counts as absent, not just a missing file.
  if (file.TryReset(ConfigRecordSize) != 0) {
    CreateConfiguration(program);
    // Raised even when no ROM entry was found and nothing was written; ConfigOnDisk tells whether
    // there is a file.
    program.ConfigCreated = true;
    return;
  }
  file.Close();
  ReadConfiguration(program);
}

void CreateConfiguration(RunPart& program) {
  const uint16_t segment_before = program.Int13BeforeOs.segment;
  lowlevel::TraceInt13Entry(program);
  if (program.Int13BeforeOs.segment == lowlevel::BiosRomSegment) WriteConfigurationFile(program);
  lowlevel::QueryDosDiskHandler(program);
  // The same test again after DOS was asked: a find here replaces the file the trace may have
  // written. If neither call gives the ROM segment, no file is made and ConfigOnDisk stays as it
  // was.
  if (program.Int13BeforeOs.segment == lowlevel::BiosRomSegment) WriteConfigurationFile(program);
  // Put back last, because WriteConfigurationFile copies Int13BeforeOs into the record and into
  // BiosEntry.
  program.Int13BeforeOs.segment = segment_before;
}

void ReadConfiguration(RunPart& program) {
  DataFile file(program.platform, ConfigPath(program));
  file.Reset(ConfigRecordSize);
  if (file.file().TryBlockRead(program.Config, 1) != 0) {
    // The message asks the user to delete the file.
    file.TryCloseLeavingVisible();
    CriticalError(program, ObsoleteConfigError);
  }
  // CriticalError does not return, so the entry is taken only from a record that was read in full.
  program.BiosEntry = RecordBiosEntry(program);
  file.Close();
  program.ConfigOnDisk = true;
}

void SaveConfiguration(RunPart& program) {
  // Reset would fail on the missing file and end the run: the record is
  // the run's alone.
  if (!program.ConfigOnDisk) return;
  DataFile file(program.platform, ConfigPath(program));
  // Reset opens the existing file without emptying it, so the write replaces the first record in
  // place.
  file.Reset(ConfigRecordSize);
  if (file.file().TryBlockWrite(program.Config, 1) != 0) {
    file.TryCloseLeavingVisible();
    CriticalError(program, ObsoleteConfigError);
  }
  file.Close();
}

}  // namespace zv::run
