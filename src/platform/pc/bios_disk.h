// The work behind the ROM's int 13h entry: reset, status, read, write and
// drive parameters on the [[disk]] images, and for hard disks the LBA reads
// and writes of the enhanced services (41h-43h), with the status codes a real
// BIOS returns in AH (carry set on failure). Reached through the entry
// address; the hooks in front of it live in Int13Chain.
#pragma once

#include <cstdint>
#include <vector>

#include "lowlevel/platform.h"
#include "platform/pc/disk.h"
#include "platform/pc/memory.h"

namespace zv::pc {

enum class DiskStatus : uint8_t {
  Ok = 0x00,
  BadCommand = 0x01,
  WriteProtected = 0x03,
  SectorNotFound = 0x04,
  ControllerFailure = 0x20,
  Timeout = 0x80,  // no diskette in the drive
};

// The fields of an int 13h request as the BIOS packs them: CH cylinder bits
// 0-7, CL bits 0-5 the sector (1-based) and bits 6-7 cylinder bits 8-9, DH
// head, DL drive, AL count, ES:BX buffer.
struct DiskRequest {
  uint8_t function = 0;
  uint8_t drive = 0;
  uint8_t count = 0;
  uint32_t cylinder = 0;
  uint32_t head = 0;
  uint32_t sector = 0;
  uint32_t buffer = 0;  // linear

  static DiskRequest From(const Registers& regs);
};

class BiosDisk {
 public:
  BiosDisk(Memory& memory, std::vector<Disk*> disks);

  void Service(Registers& regs);

  uint8_t HardDiskCount() const;
  uint8_t DisketteDriveCount() const;
  Disk* Find(uint8_t drive) const;

 private:
  DiskStatus Transfer(const DiskRequest& request, Disk& disk, bool write);
  // AH=42h/43h: the disk address packet at DS:SI.
  DiskStatus ExtendedTransfer(Registers& regs, Disk& disk, bool write);
  void DriveParameters(Registers& regs);
  void Finish(Registers& regs, uint8_t drive, DiskStatus status);

  Memory& memory_;
  std::vector<Disk*> disks_;
};

}  // namespace zv::pc
