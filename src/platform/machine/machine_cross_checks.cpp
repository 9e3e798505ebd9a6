// Checks that need more than one key.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/machine/machine_tables.h"
#include "platform/machine/value_parsers.h"

namespace zv::machine {
namespace {

constexpr uint32_t PspBytes = 256;

// Four upper-case hex digits of the low 16 bits, used for offsets as well as segments: 0x341 gives
// "0341".
std::string Segment(uint32_t paragraph) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(paragraph & 0xFFFF));
  return text;
}

// Callers must rule out None first, as it would come out as "primary-slave".
std::string_view IdeName(IdePosition position) {
  return position == IdePosition::PrimaryMaster ? "primary-master" : "primary-slave";
}

void CheckDosPaths(const MachineToml& toml, const MachineConfig& config) {
  const TomlReader r = TableReader(toml, "dos");
  const std::pair<std::string_view, const std::string*> paths[] = {
      {"program", &config.dos.program}, {"current-directory", &config.dos.current_directory}};
  for (const auto& [key, path_ptr] : paths) {
    const std::string& path = *path_ptr;
    // A path without a drive gets '?', which is no drive letter, so it fails the same test as an
    // unmapped drive.
    const char letter = DosPathDrive(path).value_or('?');
    const bool mapped = std::any_of(config.drives.begin(), config.drives.end(),
                                    [letter](const DriveMapping& d) { return d.letter == letter; });
    if (!mapped) r.Fail(key, Quoted(path) + " is not on a mapped drive (see [drives])");
  }
  // The program's PSP and the program after it must lie in base memory,
  // its data segment too: one cut by the end of memory or wrapped round
  // 1 MiB makes the program's first buffer write fail.
  const uint32_t base_end = uint32_t{config.bios.base_memory_kb} * 1024;
  const std::string base = " ([bios] base-memory-kb = " + std::to_string(config.bios.base_memory_kb) + ")";
  // Computed in 32 bits, so a high segment cannot wrap round. The default 0x0A00 gives 40960 + 256
  // = 41216, far below 640 * 1024 = 655360.
  const uint32_t psp_end = uint32_t{config.dos.psp_segment} * 16 + PspBytes;
  if (psp_end > base_end) r.Fail("psp-segment", "lies above the end of base memory" + base);
  const uint32_t data_start = (uint32_t{config.dos.psp_segment} + ProgramDataParagraphsAfterPsp) * 16;
  const bool partition_drive =
      std::any_of(config.drives.begin(), config.drives.end(), [](const DriveMapping& d) { return d.disk.has_value(); });
  // The buffer ends at 0x1400 + 0x2000 + 0x10 = 0x3410, so the lowest segment accepted with a
  // partition drive is 0x0341.
  if (partition_drive && uint32_t{config.dos.psp_segment} * 16 < DosDiskBufferEnd) {
    r.Fail("psp-segment", "lies in DOS's disk buffer (" + Segment(DosDiskBufferSegment) + ":0000 to " +
                              Segment(DosDiskBufferEnd >> 4) + ":" + Segment(DosDiskBufferEnd & 0xF) +
                              "), which a drive on a disk partition needs");
  }
  // With 640 KB the highest segment that passes is 0x8000: its data starts at 0x90000 and ends
  // exactly at 0xA0000. The default 0x0A00 puts the data at 1A00:0000.
  if (data_start + ProgramDataBytes > base_end) {
    r.Fail("psp-segment", "leaves no room for the program's 64 KiB data segment at " + Segment(data_start >> 4) +
                              ":0000 below the end of base memory" + base);
  }
}

// Compares each disk with those before it, so a clash is reported on the later entry and names the
// earlier one. Numbers count from 1, in list order.
void CheckDisks(const MachineToml& toml, const MachineConfig& config) {
  const bool written = toml.root.contains("disk");
  for (std::size_t i = 0; i < config.disks.size(); ++i) {
    const DiskSettings& disk = config.disks[i];
    // Default disks have no entry in the file to number. The reader gets no table because it only
    // words errors here.
    const TomlReader r(toml.file, written ? "[[disk]] #" + std::to_string(i + 1) : "[[disk]]", nullptr);
    for (std::size_t j = 0; j < i; ++j) {
      const DiskSettings& earlier = config.disks[j];
      if (earlier.drive == disk.drive) {
        r.Fail("drive", DriveNumberText(disk.drive) + " is already disk #" + std::to_string(j + 1));
      }
      // Any number of disks may be off the IDE bus, so None never counts as a clash.
      if (disk.ide != IdePosition::None && earlier.ide == disk.ide) {
        r.Fail("ide", std::string(IdeName(disk.ide)) + " is already disk #" + std::to_string(j + 1));
      }
    }
  }
}

// A drive on a partition needs its disk.
void CheckDriveDisks(const MachineToml& toml, const MachineConfig& config) {
  for (const DriveMapping& drive : config.drives) {
    // A drive backed by a host folder has no disk number to look up.
    if (!drive.disk) continue;
    const bool listed = std::any_of(config.disks.begin(), config.disks.end(),
                                    [&](const DiskSettings& d) { return d.drive == *drive.disk; });
    if (!listed) {
      const TomlReader r(toml.file, "[drives] " + std::string(1, drive.letter), nullptr);
      r.Fail("disk", DriveNumberText(*drive.disk) + " is not a [[disk]]");
    }
  }
}

}  // namespace

// The values checked come from the config, with defaults filled in; the TOML serves to word the
// errors and to tell whether [[disk]] was written out.
void CheckAcrossTables(const MachineToml& toml, const MachineConfig& config) {
  CheckDosPaths(toml, config);
  CheckDisks(toml, config);
  CheckDriveDisks(toml, config);
}

}  // namespace zv::machine
