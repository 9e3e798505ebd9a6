/*
 * Answers int 13h calls from the disk images: Service unpacks the registers, finds the disk by its
 * drive number and branches on AH. Sectors move through a temporary vector between guest memory
 * and the image, by CHS in Transfer and by LBA in ExtendedTransfer. Finish then puts the outcome
 * in AH, the carry flag and a status byte of the BIOS data area, which a later status call reads
 * back. The disks are held as plain pointers, so they must outlive the BiosDisk.
 */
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
// The enhanced disk drive services of later BIOSes: sectors by LBA through
// a disk address packet, for the disks beyond what CHS reaches.
constexpr uint8_t ExtensionsPresent = 0x41;
constexpr uint8_t ExtendedRead = 0x42;
constexpr uint8_t ExtendedWrite = 0x43;

// The disk address packet at DS:SI.
namespace packet {
constexpr uint16_t Size = 0x00;      // byte: 10h
constexpr uint16_t Count = 0x02;     // word: sectors; the count moved on return
constexpr uint16_t Buffer = 0x04;    // far pointer: offset, then segment
constexpr uint16_t Lba = 0x08;       // qword
constexpr uint8_t Bytes = 0x10;
constexpr uint16_t MostSectors = 127;
}  // namespace packet

bool IsHardDisk(uint8_t drive) { return drive >= 0x80; }

// Diskettes and hard disks have separate status bytes, so a failure on one kind does not overwrite
// the last result of the other.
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
  // CL bits 6-7 move up to bits 8-9: CH = 2Ch with CL = 41h gives 2Ch | 100h = 12Ch, cylinder 300,
  // and sector 1.
  request.cylinder = regs.ch() | ((regs.cl() & 0xC0u) << 2);
  request.sector = regs.cl() & 0x3Fu;
  request.head = regs.dh();
  request.buffer = Wrap((uint32_t{regs.es} << 4) + regs.bx);
  return request;
}

BiosDisk::BiosDisk(Memory& memory, std::vector<Disk*> disks) : memory_(memory), disks_(std::move(disks)) {}

// Gives null for a drive number that no disk carries; the calls here that need a disk turn that
// into BadCommand.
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
      // Finish is left out here, so asking for the status neither needs a disk nor changes the
      // stored byte.
      const uint8_t last = memory_.Read(StatusField(request.drive));
      regs.set_ah(last);
      regs.SetCarry(last != 0);
      return;
    }
    case ReadSectors:
    case WriteSectors: {
      const bool write = request.function == WriteSectors;
      const DiskStatus status = disk ? Transfer(request, *disk, write) : DiskStatus::BadCommand;
      // AL reports the full count or zero; Transfer has no partial result.
      regs.set_al(status == DiskStatus::Ok ? request.count : 0);
      Finish(regs, request.drive, status);
      return;
    }
    case Parameters:
      DriveParameters(regs);
      return;
    case ExtensionsPresent:
      // Version 1.x, extended disk access (42h-44h, 47h, 48h) only.
      if (!disk || !IsHardDisk(request.drive) || regs.bx != 0x55AA) break;
      regs.bx = 0xAA55;
      regs.cx = 0x0001;
      Finish(regs, request.drive, DiskStatus::Ok);
      // Finish has just put status 0 in AH, so the version must be written after it.
      regs.set_ah(0x01);
      return;
    case ExtendedRead:
    case ExtendedWrite:
      if (!disk || !IsHardDisk(request.drive)) break;
      Finish(regs, request.drive, ExtendedTransfer(regs, *disk, request.function == ExtendedWrite));
      return;
    default:
      break;
  }
  Finish(regs, request.drive, DiskStatus::BadCommand);
}

DiskStatus BiosDisk::ExtendedTransfer(Registers& regs, Disk& disk, bool write) {
  const uint32_t at = Wrap((uint32_t{regs.ds} << 4) + regs.si);
  auto byte = [&](uint16_t offset) { return memory_.Read(Wrap(at + offset)); };
  auto word = [&](uint16_t offset) { return static_cast<uint16_t>(byte(offset) | byte(offset + 1) << 8); };
  if (byte(packet::Size) < packet::Bytes) return DiskStatus::BadCommand;
  // Count, buffer and LBA are all read before report(0), which overwrites the count field in the
  // packet.
  const uint16_t count = word(packet::Count);
  const uint32_t buffer = Wrap((uint32_t{word(packet::Buffer + 2)} << 4) + word(packet::Buffer));
  uint64_t lba = 0;
  // The LBA is little-endian, so going from byte 7 down to byte 0 leaves the highest byte on top.
  for (int i = 7; i >= 0; --i) lba = lba << 8 | byte(static_cast<uint16_t>(packet::Lba + i));
  // Nothing has moved until the request is known to be good.
  const auto report = [&](uint16_t moved) {
    memory_.Write(Wrap(at + packet::Count), static_cast<uint8_t>(moved & 0xFF));
    memory_.Write(Wrap(at + packet::Count + 1), static_cast<uint8_t>(moved >> 8));
  };
  report(0);
  // A failure from here on leaves 0 in the packet's count; a packet refused above for its size
  // keeps the count it came with.
  if (count == 0 || count > packet::MostSectors) return DiskStatus::BadCommand;
  if (!disk.Present()) return DiskStatus::Timeout;
  if (write && disk.WriteProtected()) return DiskStatus::WriteProtected;
  // Subtracting instead of adding keeps a huge LBA from overflowing the test. On a disk of 100
  // sectors, LBA 98 with count 3 fails because 3 > 100 - 98.
  if (lba >= disk.WholeSectors() || count > disk.WholeSectors() - lba) return DiskStatus::SectorNotFound;
  std::vector<uint8_t> data(size_t{count} * SectorBytes);
  if (write) {
    memory_.ReadBlock(buffer, data);
    if (!disk.Write(lba, data)) return DiskStatus::ControllerFailure;
  } else {
    if (!disk.Read(lba, data)) return DiskStatus::ControllerFailure;
    memory_.WriteBlock(buffer, data);
  }
  report(count);
  return DiskStatus::Ok;
}

// All sectors are checked and moved before the buffer or the image is
// touched, so a failed call leaves both as they were.
DiskStatus BiosDisk::Transfer(const DiskRequest& request, Disk& disk, bool write) {
  if (request.count == 0) return DiskStatus::BadCommand;
  if (!disk.Present()) return DiskStatus::Timeout;
  if (write && disk.WriteProtected()) return DiskStatus::WriteProtected;
  // This only settles where the first sector lies; the end of the run is tested apart below, since
  // a valid start may still have too few sectors after it.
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
  // The packed form has ten cylinder bits, so larger disks report 1023, which is the highest
  // number and not a count. With 63 sectors that gives CH = FFh and CL = 3Fh | C0h = FFh.
  const uint32_t max_cylinder = std::min<uint32_t>(cylinders == 0 ? 0 : cylinders - 1, 1023);
  const auto max_sector = static_cast<uint8_t>(std::min<uint32_t>(settings.sectors_per_track, 63));
  regs.set_ch(static_cast<uint8_t>(max_cylinder & 0xFF));
  regs.set_cl(static_cast<uint8_t>(max_sector | ((max_cylinder >> 2) & 0xC0)));
  // DH too is a highest number: 16 heads give 15, and a head count of 0 is taken as 1 so that the
  // subtraction cannot go below zero.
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
