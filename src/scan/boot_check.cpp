#include "scan/boot_check.h"

#include <algorithm>
#include <array>
#include <exception>

#include "platform/frontend/interrupt_signal.h"
#include "platform/machine/diskette_formats.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/memory_overlay_disk.h"
#include "platform/pc/virtual_pc.h"

namespace zv::scan {
namespace {

// Where the reads through interrupt 13h land: above the boot sector and
// the loaders' usual places, below where resident code takes memory.
constexpr FarAddress ReadBuffer{0x2000, 0x0000};
// Machines a job keeps: a collection holds few kinds of drive, and each
// machine holds a few MiB.
constexpr std::size_t KeptMachines = 4;
// Boots a machine serves before a new one takes its place: the processor
// keeps what it translated of every image's code, a little more each
// image, and only a new machine gives that memory back. Making one costs
// a few milliseconds, a few microseconds an image spread over these.
constexpr uint64_t BootsAMachine = 1000;

using Sector = std::array<uint8_t, pc::SectorBytes>;

// Nobody watches a scan's machines: no key comes, nothing is kept of what
// they show or sound, boot after boot.
class QuietConsole final : public pc::Console {
 public:
  bool Interactive() const override { return false; }
  std::optional<pc::InputEvent> NextInput(int) override { return std::nullopt; }
  bool Exhausted() const override { return true; }
  void Show(const pc::ScreenView&, pc::ShowReason) override {}
  void Tone(uint32_t) override {}
  void Sleep(uint32_t) override {}
  bool InterruptRequested() const override { return frontend::InterruptSignalled(); }
};

// The scanned image as a disk the machine only reads.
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

// The machine's drive, which takes one image after another. Each image
// comes with an overlay of its own that keeps what its boot writes, and
// goes with it: nothing written reaches the file or the next image.
class ImageSlot final : public pc::Disk {
 public:
  explicit ImageSlot(const machine::DiskSettings& settings) : Disk(settings) {}
  void Insert(const ImageBytes& bytes) {
    medium_ = std::make_unique<pc::MemoryOverlayDisk>(std::make_unique<ImageDisk>(bytes, settings()));
  }
  void Eject() { medium_.reset(); }

  bool Present() const override { return medium_ != nullptr; }
  bool Writable() const override { return medium_ != nullptr && medium_->Writable(); }
  uint64_t SizeBytes() const override { return medium_ != nullptr ? medium_->SizeBytes() : 0; }
  bool Read(uint64_t lba, std::span<uint8_t> into) override { return medium_ != nullptr && medium_->Read(lba, into); }
  bool Write(uint64_t lba, std::span<const uint8_t> from) override {
    return medium_ != nullptr && medium_->Write(lba, from);
  }

 private:
  std::unique_ptr<pc::Disk> medium_;
};

machine::DiskSettings DriveFor(const ImageReport& report) {
  machine::DiskSettings disk;
  // One name for every image, so that images of one kind share a machine;
  // the machine never opens it.
  disk.image = "image";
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

FarAddress ReadVector(pc::VirtualPc& pc) { return pc.cpu().Vector(0x13); }

uint16_t ReadMemorySizeKb(pc::VirtualPc& pc) { return pc.memory().ReadWord(pc::bda::Base + pc::bda::MemorySizeKb); }

// One sector through the vector, as the program's interrupt 13h path reads
// it; nothing when the call fails.
std::optional<Sector> ReadThroughVector(pc::VirtualPc& pc, uint8_t drive, uint8_t head, uint8_t sector) {
  Registers regs;
  regs.ax = 0x0201;
  regs.cx = sector;  // cylinder 0
  regs.set_dh(head);
  regs.set_dl(drive);
  regs.es = ReadBuffer.segment;
  regs.bx = ReadBuffer.offset;
  pc.Interrupt(0x13, regs);
  if (regs.Carry()) return std::nullopt;
  Sector bytes{};
  pc.ReadBlock(ReadBuffer, bytes);
  return bytes;
}

// The same sector as the disk holds it now, the boot's own writes included.
std::optional<Sector> ReadFromDisk(pc::Disk& disk, uint64_t lba) {
  Sector bytes{};
  if (!disk.Read(lba, bytes)) return std::nullopt;
  return bytes;
}

bool Hidden(const std::optional<Sector>& through_vector, const std::optional<Sector>& on_disk) {
  return through_vector && on_disk && *through_vector != *on_disk;
}

machine::MachineConfig ScanMachine(const machine::DiskSettings& drive) {
  machine::MachineConfig config;
  config.disks = {drive};
  config.boot.enabled = true;
  config.boot.order = {drive.drive};
  return config;
}

}  // namespace

struct ImageBooter::Machine {
  explicit Machine(const machine::DiskSettings& settings) : drive(settings) {
    auto open = [this](const machine::DiskSettings& disk) -> std::unique_ptr<pc::Disk> {
      auto made = std::make_unique<ImageSlot>(disk);
      slot = made.get();
      return made;
    };
    // Powered on with the drive empty, the boot finds nothing; booted
    // again, the machine stands as every image's boot will find it.
    pc = std::make_unique<pc::VirtualPc>(ScanMachine(drive), console, "", open);
    pc->Reboot();
    clean_vector = ReadVector(*pc);
    clean_memory_kb = ReadMemorySizeKb(*pc);
  }

  machine::DiskSettings drive;
  uint64_t boots = 0;
  QuietConsole console;
  ImageSlot* slot = nullptr;
  std::unique_ptr<pc::VirtualPc> pc;
  FarAddress clean_vector;
  uint16_t clean_memory_kb = 0;
};

ImageBooter::ImageBooter() = default;
ImageBooter::~ImageBooter() = default;

std::optional<BootFinding> ImageBooter::Boot(const ImageBytes& image, const ImageReport& report) {
  const machine::DiskSettings drive = DriveFor(report);
  BootFinding finding;
  auto found = std::find_if(machines_.begin(), machines_.end(), [&](const auto& m) { return m->drive == drive; });
  try {
    if (found == machines_.end()) {
      if (machines_.size() == KeptMachines) machines_.pop_back();
      machines_.insert(machines_.begin(), std::make_unique<Machine>(drive));
      ++made_;
    } else {
      std::rotate(machines_.begin(), found, found + 1);
      if (machines_.front()->boots == BootsAMachine) {
        machines_.front() = std::make_unique<Machine>(drive);
        ++made_;
      }
    }
  } catch (const std::exception& error) {
    finding.ended = std::string("the machine stopped: ") + error.what();
    return finding;
  }
  Machine& machine = *machines_.front();
  pc::VirtualPc& pc = *machine.pc;
  machine.slot->Insert(image);
  ++machine.boots;
  try {
    const pc::BootReport& boot = pc.Reboot();
    finding.ended = boot.Describe();
    if (boot.end == pc::BootEnd::NoBootSector) {
      machine.slot->Eject();
      return std::nullopt;
    }
    finding.int13_vector_changed = ReadVector(pc) != machine.clean_vector;
    const uint16_t memory = ReadMemorySizeKb(pc);
    finding.memory_taken_kb = memory < machine.clean_memory_kb ? static_cast<uint16_t>(machine.clean_memory_kb - memory) : 0;
    finding.mbr_hidden = Hidden(ReadThroughVector(pc, drive.drive, 0, 1), ReadFromDisk(*machine.slot, 0));
    if (drive.drive >= 0x80) {
      // Cylinder 0, head 1, sector 1: where the program reads the boot record.
      finding.boot_record_hidden =
          Hidden(ReadThroughVector(pc, drive.drive, 1, 1), ReadFromDisk(*machine.slot, drive.sectors_per_track));
    }
    machine.slot->Eject();
  } catch (const std::exception& error) {
    finding.ended = std::string("the machine stopped: ") + error.what();
    // Whatever stopped it may have left it half way; the next image gets
    // a machine made afresh.
    machines_.erase(machines_.begin());
  } catch (...) {
    finding.ended = "the machine stopped";
    machines_.erase(machines_.begin());
  }
  return finding;
}

}  // namespace zv::scan
