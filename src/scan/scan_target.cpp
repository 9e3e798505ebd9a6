#include "scan/scan_target.h"

#include <array>

#include "scan/archive_members.h"
#include "scan/scan_image.h"

namespace zv::scan {
namespace {

constexpr std::size_t ProbeBytes = 512;
// Archives within archives are opened down to this depth (an archive on
// the command line is the first); collections nest a few, bombs many.
constexpr int NestedArchives = 4;


// The first and the last sector of a file, for the container and archive
// tests; shorter for a short file.
struct Probe {
  std::array<uint8_t, ProbeBytes> head{};
  std::array<uint8_t, ProbeBytes> tail{};
  std::size_t head_size = 0;
  std::size_t tail_size = 0;

  std::span<const uint8_t> Head() const { return {head.data(), head_size}; }
  std::span<const uint8_t> Tail() const { return {tail.data(), tail_size}; }
};

bool ReadProbe(const ImageBytes& file, Probe& probe) {
  const uint64_t size = file.Size();
  probe.head_size = static_cast<std::size_t>(std::min<uint64_t>(size, ProbeBytes));
  probe.tail_size = probe.head_size;
  if (!file.ReadAt(0, std::span(probe.head.data(), probe.head_size))) return false;
  return file.ReadAt(size - probe.tail_size, std::span(probe.tail.data(), probe.tail_size));
}

ImageReport Failed(ImageReport report, std::string error) {
  report.error = std::move(error);
  DrawVerdict(report);
  return report;
}

// The image in `file`, whose first and last sectors are in `probe`.
ImageReport ScanProbed(const ImageBytes& file, const Probe& probe, const std::string& host_path, ImageReport report,
                       const ScanSettings& settings) {
  const machine::ContainerFormat format = machine::DetectContainer({probe.Head(), probe.Tail()});
  report.container = format;
  report.size = file.Size();
  const ImageBytes* disk = &file;
  std::unique_ptr<ImageBytes> inner;
  if (format != machine::ContainerFormat::Raw) {
    if (!settings.containers) {
      return Failed(std::move(report), "a " + std::string(machine::ContainerName(format)) + " image: this build reads raw images only");
    }
    std::string error;
    inner = settings.containers(format, file, host_path, error);
    if (!inner) return Failed(std::move(report), error);
    disk = inner.get();
  }
  // A VHD's footer tells where cylinder 0, head 1, sector 1 lies.
  if (const auto footer = machine::ReadVhdFooter(probe.Tail()); footer && footer->GeometryFromBios()) {
    report.sectors_per_track = footer->sectors_per_track;
  } else if (const auto copy = machine::ReadVhdFooter(probe.Head()); copy && copy->GeometryFromBios()) {
    report.sectors_per_track = copy->sectors_per_track;
  }
  ScanDisk(*disk, report);
  if (settings.boot && report.error.empty() && report.kind != ImageKind::None) {
    report.boot = settings.boot(*disk, report);
    DrawVerdict(report);
  }
  return report;
}

}  // namespace

ImageReport ScanImageBytes(const ImageBytes& file, const std::string& host_path, ImageReport report,
                           const ScanSettings& settings) {
  Probe probe;
  if (!ReadProbe(file, probe)) return Failed(std::move(report), "cannot be read");
  return ScanProbed(file, probe, host_path, std::move(report), settings);
}

namespace {

// The images of an archive, and of the archives inside it down to
// NestedArchives deep; `base` names the archive.
void ScanArchive(const ImageBytes& archive, const ImageReport& base, int depth, UnpackBudget& budget,
                 const ScanSettings& settings, std::vector<ImageReport>& reports) {
  const std::size_t first = reports.size();
  ReadArchiveMembers(archive, budget, [&](ArchiveMember member) {
    ImageReport report = base;
    if (!member.name.empty() || member.bytes) report.members.push_back(member.name);
    if (!member.bytes) {
      reports.push_back(Failed(report, member.error));
      return;
    }
    Probe inner;
    if (!ReadProbe(*member.bytes, inner)) {
      reports.push_back(Failed(report, "cannot be read"));
      return;
    }
    if (DetectArchive(inner.Head()) != ArchiveFormat::None) {
      if (depth == NestedArchives) {
        reports.push_back(Failed(report, "an archive inside " + std::to_string(NestedArchives) +
                                             " archives: not opened, deeper than the scan goes"));
      } else {
        ScanArchive(*member.bytes, report, depth + 1, budget, settings, reports);
      }
      return;
    }
    reports.push_back(ScanProbed(*member.bytes, inner, {}, report, settings));
  });
  // An archive that holds no file still gets its line, so that every
  // input shows up in the output.
  if (reports.size() == first) reports.push_back(Failed(base, "an archive without files"));
}

}  // namespace

std::vector<ImageReport> ScanInputReports(const ScanInput& input, const ScanSettings& settings) {
  ImageReport base;
  base.path = input.path;
  if (!input.error.empty()) return {Failed(base, input.error)};
  std::string error;
  const auto file = OpenFileBytes(input.path, error);
  if (!file) return {Failed(base, error)};
  Probe probe;
  if (!ReadProbe(*file, probe)) return {Failed(base, "cannot be read")};
  if (DetectArchive(probe.Head()) == ArchiveFormat::None) {
    return {ScanProbed(*file, probe, input.path, base, settings)};
  }
  std::vector<ImageReport> reports;
  UnpackBudget budget(settings.unpacked_bytes);
  ScanArchive(*file, base, 1, budget, settings, reports);
  return reports;
}

}  // namespace zv::scan
