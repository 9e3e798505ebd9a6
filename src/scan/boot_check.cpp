#include "scan/boot_check.h"

#include <exception>
#include <vector>

#include "platform/frontend/headless_console.h"
#include "platform/machine/diskette_formats.h"
#include "platform/pc/memory_overlay_disk.h"
#include "platform/pc/virtual_pc.h"

namespace zv::scan {
namespace {

constexpr FarAddress Int13Vector{0x0000, 0x13 * 4};
constexpr FarAddress MemorySizeKb{0x0040, 0x0013};
// Where the reads through interrupt 13h land: above the boot sector and
// the loaders' usual places, below where resident code takes memory.
constexpr FarAddress ReadBuffer{0x2000, 0x0000};

// The scanned image as a disk the machine only reads; the overlay above it
// keeps what the boot code writes.
class ImageDisk final : public pc::Disk {
 public:
  ImageDisk(const ImageBytes& bytes, const machine::DiskSettings& settings) : Disk(settings), bytes_(bytes) {}
  bool Present() const override { return true; }
  bool Writable() const override { return false; }
  uint64_t SizeBytes() const override { return bytes_.Size(); }
  bool Read(uint64_t lba, std::span<uint8_t> into) override {
    return Holds(lba, into.size()) && bytes_.ReadAt(lba * pc::SectorBytes, into);
  }
  bool Write(uint64_t, std::span<const uint8_t>) override { return false; }

 private:
  const ImageBytes& bytes_;
};

machine::DiskSettings DriveFor(const ImageReport& report) {
  machine::DiskSettings disk;
  disk.image = report.path.empty() ? "image" : report.path;
  if (report.kind == ImageKind::HardDisk) {
    disk.drive = 0x80;
    disk.sectors_per_track = report.sectors_per_track != 0 ? report.sectors_per_track : 63;
    // The heads the table's end addresses show, as for the sectors.
    disk.heads = 16;
    for (const PartitionFinding& partition : report.partitions) {
      if (partition.entry.end_head != 0) {
        disk.heads = static_cast<uint16_t>(partition.entry.end_head + 1);
        break;
      }
    }
  } else {
    disk.drive = 0x00;
    disk.ide = machine::IdePosition::None;
    const auto format = machine::FindDisketteFormat(report.size).value_or(machine::DefaultDisketteFormat());
    disk.heads = format.heads;
    disk.sectors_per_track = format.sectors_per_track;
  }
  return disk;
}

FarAddress ReadVector(pc::VirtualPc& pc) {
  return {pc.ReadWord({Int13Vector.segment, static_cast<uint16_t>(Int13Vector.offset + 2)}), pc.ReadWord(Int13Vector)};
}

// One sector through the vector, as the program's interrupt 13h path reads
// it; nothing when the call fails.
std::optional<std::vector<uint8_t>> ReadThroughVector(pc::VirtualPc& pc, uint8_t drive, uint8_t head, uint8_t sector) {
  Registers regs;
  regs.ax = 0x0201;
  regs.cx = sector;  // cylinder 0
  regs.set_dh(head);
  regs.set_dl(drive);
  regs.es = ReadBuffer.segment;
  regs.bx = ReadBuffer.offset;
  pc.Interrupt(0x13, regs);
  if (regs.Carry()) return std::nullopt;
  std::vector<uint8_t> bytes(pc::SectorBytes);
  pc.ReadBlock(ReadBuffer, bytes);
  return bytes;
}

// The same sector as the disk holds it now, the boot's own writes included.
std::optional<std::vector<uint8_t>> ReadFromDisk(pc::Disk& disk, uint64_t lba) {
  std::vector<uint8_t> bytes(pc::SectorBytes);
  if (!disk.Read(lba, bytes)) return std::nullopt;
  return bytes;
}

bool Hidden(const std::optional<std::vector<uint8_t>>& through_vector, const std::optional<std::vector<uint8_t>>& on_disk) {
  return through_vector && on_disk && *through_vector != *on_disk;
}

machine::MachineConfig ScanMachine(const machine::DiskSettings& drive, bool boot) {
  machine::MachineConfig config;
  config.disks = {drive};
  config.boot.enabled = boot;
  config.boot.order = {drive.drive};
  return config;
}

}  // namespace

BootBaseline FindBootBaseline() {
  const auto blank = MemoryBytes(std::vector<uint8_t>(machine::DefaultDisketteFormat().size_bytes, 0));
  ImageReport report;
  report.kind = ImageKind::Diskette;
  report.size = blank->Size();
  auto open = [&](const machine::DiskSettings& settings) -> std::unique_ptr<pc::Disk> {
    return std::make_unique<pc::MemoryOverlayDisk>(std::make_unique<ImageDisk>(*blank, settings));
  };
  frontend::HeadlessConsole quiet;
  pc::VirtualPc pc(ScanMachine(DriveFor(report), false), quiet, "", open);
  return {ReadVector(pc), pc.ReadWord(MemorySizeKb)};
}

std::optional<BootFinding> BootAndCompare(const ImageBytes& image, const ImageReport& report,
                                          const BootBaseline& baseline) {
  const machine::DiskSettings drive = DriveFor(report);
  BootFinding finding;
  try {
    pc::Disk* disk = nullptr;
    auto open = [&](const machine::DiskSettings& settings) -> std::unique_ptr<pc::Disk> {
      auto overlay = std::make_unique<pc::MemoryOverlayDisk>(std::make_unique<ImageDisk>(image, settings));
      disk = overlay.get();
      return overlay;
    };
    const FarAddress clean_vector = baseline.int13_vector;
    const uint16_t clean_memory = baseline.memory_kb;
    frontend::HeadlessConsole quiet;
    pc::VirtualPc pc(ScanMachine(drive, true), quiet, "", open);
    finding.ended = pc.boot().Describe();
    if (pc.boot().end == pc::BootEnd::NoBootSector) return std::nullopt;
    finding.int13_vector_changed = ReadVector(pc) != clean_vector;
    const uint16_t memory = pc.ReadWord(MemorySizeKb);
    finding.memory_taken_kb = memory < clean_memory ? static_cast<uint16_t>(clean_memory - memory) : 0;
    finding.mbr_hidden = Hidden(ReadThroughVector(pc, drive.drive, 0, 1), ReadFromDisk(*disk, 0));
    if (drive.drive >= 0x80) {
      // Cylinder 0, head 1, sector 1: where the program reads the boot record.
      finding.boot_record_hidden =
          Hidden(ReadThroughVector(pc, drive.drive, 1, 1), ReadFromDisk(*disk, drive.sectors_per_track));
    }
  } catch (const std::exception& error) {
    finding.ended = std::string("the machine stopped: ") + error.what();
  }
  return finding;
}

}  // namespace zv::scan
