/*
 * Looks at a machine's host files for the report, keeping nothing between calls. DOS names become
 * host paths through HostPathOf; disk images are read one sector at a time and judged by the
 * callbacks in ProgramKnowledge. A missing file or callback leaves a result empty or 0 and raises
 * no error. For one run's log lines, LogSize has to be taken before the run and handed to LogLines
 * after it.
 */
#include "platform/frontend/machine_survey.h"

#include <array>
#include <fstream>
#include <system_error>

#include "platform/frontend/cp866_text.h"
#include "platform/frontend/dos_host_path.h"

namespace zv::frontend {
namespace {

namespace fs = std::filesystem;
constexpr size_t SectorBytes = 512;

// All or nothing: an image that ends before or inside the sector gives no sector, so a classifier
// does not see a half-filled buffer.
std::optional<std::array<uint8_t, SectorBytes>> ReadSector(const fs::path& image, uint64_t lba) {
  std::ifstream in(image, std::ios::binary);
  if (!in) return std::nullopt;
  std::array<uint8_t, SectorBytes> sector{};
  in.seekg(static_cast<std::streamoff>(lba * SectorBytes));
  in.read(reinterpret_cast<char*>(sector.data()), SectorBytes);
  if (in.gcount() != static_cast<std::streamsize>(SectorBytes)) return std::nullopt;
  return sector;
}

// Calling an empty std::function would throw, so a missing classifier ends here as no verdict,
// just as an unreadable sector does.
std::optional<SectorVerdict> Judge(const std::function<SectorVerdict(std::span<const uint8_t, 512>)>& classify,
                                   const std::optional<std::array<uint8_t, SectorBytes>>& sector) {
  if (!classify || !sector) return std::nullopt;
  return classify(std::span<const uint8_t, 512>(*sector));
}

}  // namespace

std::optional<fs::path> LogPath(const machine::MachineConfig& config, const ProgramKnowledge& knowledge) {
  if (knowledge.log_name.empty()) return std::nullopt;
  return HostPathOf(config, DosFolderOf(config.dos.program) + knowledge.log_name);
}

uint64_t LogSize(const std::optional<fs::path>& log) {
  std::error_code error;
  if (!log) return 0;
  const auto size = fs::file_size(*log, error);
  // On failure file_size returns its type's largest value, so the error must be tested to get 0.
  return error ? 0 : size;
}

std::vector<std::string> LogLines(const std::optional<fs::path>& log, uint64_t from) {
  std::vector<std::string> lines;
  if (!log) return lines;
  std::ifstream in(*log, std::ios::binary);
  if (!in) return lines;
  in.seekg(static_cast<std::streamoff>(from));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(Utf8FromCp866(line));
  }
  return lines;
}

std::vector<ChangedFileReport> ReadChangedFiles(const machine::MachineConfig& config, const ProgramKnowledge& knowledge) {
  std::vector<ChangedFileReport> files;
  // A record size of 0 has to stop here: a read of no bytes succeeds, and the loop below would not
  // end.
  if (knowledge.changed_file_list.empty() || knowledge.changed_file_record_size == 0 || !knowledge.decode_changed_file) {
    return files;
  }
  std::string folder = config.dos.current_directory;
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  const auto path = HostPathOf(config, folder + knowledge.changed_file_list);
  if (!path) return files;
  std::ifstream in(*path, std::ios::binary);
  std::vector<uint8_t> record(knowledge.changed_file_record_size);
  // A short last record fails the read and is dropped: with 40-byte records, 100 bytes give two
  // entries.
  while (in.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(record.size()))) {
    files.push_back(knowledge.decode_changed_file(record));
  }
  return files;
}

std::vector<DriveReport> SurveyDrives(const machine::MachineConfig& config) {
  std::vector<DriveReport> drives;
  for (const auto& drive : config.drives) {
    drives.push_back({drive.letter, drive.disk ? std::string() : drive.host_folder.string(), drive.disk, drive.partition});
  }
  return drives;
}

std::vector<DiskReport> SurveyDisks(const machine::MachineConfig& config, const ProgramKnowledge& knowledge) {
  std::vector<DiskReport> disks;
  for (const auto& settings : config.disks) {
    DiskReport disk;
    disk.drive = settings.drive;
    disk.image = settings.image.string();
    std::error_code error;
    disk.present = !settings.image.empty() && fs::is_regular_file(settings.image, error);
    if (disk.present) disk.size = fs::file_size(settings.image, error);
    if (disk.present) {
      const auto first = ReadSector(settings.image, 0);
      // On a hard disk, head 1 starts right after head 0's whole track, so the boot record's LBA
      // equals the sectors per track: with 17 of them, LBA 17 at byte 8704.
      if (settings.drive >= 0x80) {
        disk.mbr = Judge(knowledge.classify_mbr, first);
        // Cylinder 0, head 1, sector 1, where the program reads it.
        disk.boot_record = Judge(knowledge.classify_boot_record, ReadSector(settings.image, settings.sectors_per_track));
      } else {
        // A diskette's first sector goes through the MBR classifier too, but its verdict has a
        // field of its own.
        disk.boot_sector = Judge(knowledge.classify_mbr, first);
      }
    }
    disks.push_back(disk);
  }
  return disks;
}

}  // namespace zv::frontend
