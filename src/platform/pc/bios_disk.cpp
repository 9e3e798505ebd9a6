#include "platform/pc/bios_disk.h"

#include <algorithm>

#include "platform/pc/bios_data_area.h"
#include "platform/pc/service_addresses.h"

namespace zv::pc {
namespace {

constexpr uint8_t Reset = 0x00;
constexpr uint8_t LastStatus = 0x01;
constexpr uint8_t ReadSectors = 0x02;
constexpr uint8_t WriteSectors = 0x03;
constexpr uint8_t Parameters = 0x08;

bool IsHardDisk(uint8_t drive) { return drive >= 0x80; }

uint32_t StatusField(uint8_t drive) {
  return bda::At(IsHardDisk(drive) ? bda::HardDiskStatus : bda::DisketteStatus);
}

// The CMOS drive type a diskette's geometry stands for.
uint8_t DisketteType(const machine::DiskSettings& settings) {
  switch (settings.sectors_per_track) {
    case 9: return settings.heads == 1 ? 0x01 : 0x03;
    case 15: return 0x02;
    case 36: return 0x05;
    default: return 0x04;
  }
}

}  // namespace

DiskRequest DiskRequest::From(const Registers& regs) {
  DiskRequest request;
  request.function = regs.ah();
  request.drive = regs.dl();
  request.count = regs.al();
  request.cylinder = regs.ch() | ((regs.cl() & 0xC0u) << 2);
  request.sector = regs.cl() & 0x3Fu;
  request.head = regs.dh();
  request.buffer = Wrap((uint32_t{regs.es} << 4) + regs.bx);
  return request;
}

BiosDisk::BiosDisk(Memory& memory, std::vector<Disk*> disks) : memory_(memory), disks_(std::move(disks)) {}

Disk* BiosDisk::Find(uint8_t drive) const {
  for (Disk* disk : disks_) {
    if (disk->drive() == drive) return disk;
  }
  return nullptr;
}

uint8_t BiosDisk::HardDiskCount() const {
  return static_cast<uint8_t>(std::count_if(disks_.begin(), disks_.end(), [](auto* d) { return IsHardDisk(d->drive()); }));
}

uint8_t BiosDisk::DisketteDriveCount() const {
  return static_cast<uint8_t>(disks_.size() - HardDiskCount());
}

void BiosDisk::Finish(Registers& regs, uint8_t drive, DiskStatus status) {
  regs.set_ah(static_cast<uint8_t>(status));
  regs.SetCarry(status != DiskStatus::Ok);
  memory_.Write(StatusField(drive), static_cast<uint8_t>(status));
}

void BiosDisk::Service(Registers& regs) {
  const DiskRequest request = DiskRequest::From(regs);
  Disk* disk = Find(request.drive);
  switch (request.function) {
    case Reset:
      Finish(regs, request.drive, disk ? DiskStatus::Ok : DiskStatus::BadCommand);
      return;
    case LastStatus: {
      const uint8_t last = memory_.Read(StatusField(request.drive));
      regs.set_ah(last);
      regs.SetCarry(last != 0);
      return;
    }
    case ReadSectors:
    case WriteSectors: {
      const bool write = request.function == WriteSectors;
      const DiskStatus status = disk ? Transfer(request, *disk, write) : DiskStatus::BadCommand;
      regs.set_al(status == DiskStatus::Ok ? request.count : 0);
      Finish(regs, request.drive, status);
      return;
    }
    case Parameters:
      DriveParameters(regs);
      return;
    default:
      Finish(regs, request.drive, DiskStatus::BadCommand);
      return;
  }
}

// All sectors are checked and moved before the buffer or the image is
// touched, so a failed call leaves both as they were.
DiskStatus BiosDisk::Transfer(const DiskRequest& request, Disk& disk, bool write) {
  if (request.count == 0) return DiskStatus::BadCommand;
  if (!disk.Present()) return DiskStatus::Timeout;
  if (write && disk.WriteProtected()) return DiskStatus::WriteProtected;
  const auto first = disk.Lba(request.cylinder, request.head, request.sector);
  if (!first) return DiskStatus::SectorNotFound;
  const size_t bytes = size_t{request.count} * SectorBytes;
  if ((*first + request.count) * SectorBytes > disk.SizeBytes()) return DiskStatus::SectorNotFound;
  std::vector<uint8_t> data(bytes);
  if (write) {
    memory_.ReadBlock(request.buffer, data);
    return disk.Write(*first, data) ? DiskStatus::Ok : DiskStatus::ControllerFailure;
  }
  if (!disk.Read(*first, data)) return DiskStatus::ControllerFailure;
  memory_.WriteBlock(request.buffer, data);
  return DiskStatus::Ok;
}

void BiosDisk::DriveParameters(Registers& regs) {
  const uint8_t drive = regs.dl();
  Disk* disk = Find(drive);
  if (!disk) {
    Finish(regs, drive, DiskStatus::BadCommand);
    return;
  }
  const auto& settings = disk->settings();
  uint32_t cylinders = disk->Cylinders();
  // An empty diskette drive still reports the drive's own geometry.
  if (!IsHardDisk(drive) && !disk->Present()) cylinders = 80;
  const uint32_t max_cylinder = std::min<uint32_t>(cylinders == 0 ? 0 : cylinders - 1, 1023);
  const auto max_sector = static_cast<uint8_t>(std::min<uint32_t>(settings.sectors_per_track, 63));
  regs.set_ch(static_cast<uint8_t>(max_cylinder & 0xFF));
  regs.set_cl(static_cast<uint8_t>(max_sector | ((max_cylinder >> 2) & 0xC0)));
  regs.set_dh(static_cast<uint8_t>(std::max<uint16_t>(settings.heads, 1) - 1));
  regs.set_al(0);
  if (IsHardDisk(drive)) {
    regs.set_dl(HardDiskCount());
  } else {
    regs.set_dl(DisketteDriveCount());
    regs.bx = DisketteType(settings);
    regs.es = DisketteParameters.segment;
    regs.di = DisketteParameters.offset;
  }
  Finish(regs, drive, DiskStatus::Ok);
}

}  // namespace zv::pc
