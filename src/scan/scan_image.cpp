#include "scan/scan_image.h"

#include <array>
#include <string>

#include "recognition/boot_patterns.h"
#include "recognition/classify_mbr.h"
#include "scan/sha256.h"

namespace zv::scan {
namespace {

using Sector = std::array<uint8_t, SectorSize>;

std::optional<Sector> ReadSector(const ImageBytes& disk, uint64_t lba) {
  Sector sector{};
  if (lba > disk.Size() / SectorSize) return std::nullopt;
  if (!disk.ReadAt(lba * SectorSize, sector)) return std::nullopt;
  return sector;
}

// A master boot record, or a diskette's boot sector: the virus base, then
// the loader base, as the program itself looks at both.
SectorFinding JudgeAsMbr(const Sector& sector, uint64_t lba) {
  SectorFinding finding;
  finding.lba = lba;
  finding.sha256 = Sha256Hex(sector);
  const auto classification = recognition::ClassifyMbr(sector, finding.virus, finding.loader);
  finding.kind = classification.Kind;
  finding.text = classification.Text;
  return finding;
}

SectorFinding JudgeAsBootRecord(const Sector& sector, uint64_t lba) {
  SectorFinding finding;
  finding.lba = lba;
  finding.sha256 = Sha256Hex(sector);
  const auto classification = recognition::ClassifyBootRecord(sector);
  finding.kind = classification.Kind;
  finding.text = classification.Text;
  return finding;
}

std::string SectorError(uint64_t lba) {
  return "sector " + std::to_string(lba) + " cannot be read";
}

void ScanHardDisk(const ImageBytes& disk, const Sector& mbr, ImageReport& report) {
  report.mbr = JudgeAsMbr(mbr, 0);
  const auto partitions = WalkPartitions(mbr);
  // The container's geometry, when it keeps one, over what the table shows.
  if (report.sectors_per_track == 0) report.sectors_per_track = SectorsPerTrack(partitions);
  for (const PrimaryPartition& entry : partitions) {
    PartitionFinding partition;
    partition.entry = entry;
    if (const auto sector = ReadSector(disk, entry.first_lba)) {
      partition.boot_record = JudgeAsBootRecord(*sector, entry.first_lba);
    } else {
      partition.error = SectorError(entry.first_lba);
    }
    report.partitions.push_back(std::move(partition));
  }
  // Cylinder 0, head 1, sector 1: the first sector of the second track.
  const uint64_t program_lba = report.sectors_per_track;
  if (const auto sector = ReadSector(disk, program_lba)) {
    report.boot_record = JudgeAsBootRecord(*sector, program_lba);
  } else {
    report.error = SectorError(program_lba) + " (cylinder 0, head 1, sector 1)";
  }
}

// A table or a parameter block that would fit a larger image: an image cut
// short, which could not be read whole, not a file of some other kind.
std::string CutShort(const Sector& first, uint64_t size) {
  const uint64_t sectors = size / SectorSize;
  if (PlausiblePartitionTable(first, UINT32_MAX)) {
    return "a partition table whose partitions start past the image's end (" + std::to_string(sectors) +
           " sectors): cut short";
  }
  const uint64_t total = ParameterBlockSectors(first);
  if (total > sectors && PlausibleParameterBlock(first, total * SectorSize)) {
    return "a parameter block for " + std::to_string(total) + " sectors, the image holds " + std::to_string(sectors) +
           ": cut short";
  }
  return {};
}

}  // namespace

void ScanDisk(const ImageBytes& disk, ImageReport& report) {
  report.size = disk.Size();
  Sector first{};
  if (disk.Size() < SectorSize) {
    report.kind = ImageKind::None;
    report.not_an_image = disk.Size() == 0 ? "empty" : "shorter than one sector";
  } else if (!disk.ReadAt(0, first)) {
    report.error = SectorError(0);
  }
  if (!report.error.empty() || !report.not_an_image.empty()) {
    DrawVerdict(report);
    return;
  }
  const ImageKind kind = DetectKind(disk.Size(), first);
  report.kind = kind;
  const uint64_t sectors = disk.Size() / SectorSize;
  switch (kind) {
    case ImageKind::HardDisk:
      ScanHardDisk(disk, first, report);
      break;
    case ImageKind::BootSector:
      // A saved master boot record is judged as one; any other lone sector
      // as a diskette's boot sector.
      if (PlausiblePartitionTable(first, UINT32_MAX)) {
        report.mbr = JudgeAsMbr(first, 0);
      } else {
        report.boot_sector = JudgeAsMbr(first, 0);
      }
      break;
    case ImageKind::Diskette:
      report.boot_sector = JudgeAsMbr(first, 0);
      break;
    case ImageKind::None:
      report.error = CutShort(first, disk.Size());
      if (!report.error.empty()) break;
      report.not_an_image = "neither a hard disk nor a diskette nor a boot sector (" + std::to_string(sectors) +
                            (sectors == 1 ? " sector" : " sectors") + ", no partition table, no parameter block)";
      break;
  }
  DrawVerdict(report);
}

}  // namespace zv::scan
