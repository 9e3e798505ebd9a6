#include "lowlevel/sector_paths.h"

namespace zv::lowlevel {
namespace {

constexpr uint8_t Int13Vector = 0x13;
constexpr uint8_t ReadSectors = 0x02;
constexpr uint8_t DriveParameters = 0x08;
constexpr uint8_t FirstHardDisk = 0x80;

// AX and CX of the direct BIOS path: one sector, sector 1 of cylinder 0.
constexpr uint16_t ReadOneSector = 0x0201;
constexpr uint16_t WriteOneSector = 0x0301;
constexpr uint16_t CylinderZeroSectorOne = 0x0001;
// DX: head in the high byte, drive in the low byte.
constexpr uint16_t MbrHeadAndDrive = 0x0080;
constexpr uint16_t BootHeadAndDrive = 0x0180;

constexpr uint16_t DriveWithHeadZero(uint8_t drive) { return drive; }

FarAddress TransferArea(DiskPart& program) { return {program.platform.ProgramDataSegment(), DiskTransferOffset}; }

}  // namespace

bool CallBiosDisk(DiskPart& program, uint16_t ax, uint16_t cx, uint16_t dx, SectorBuffer& buffer) {
  program.LastBiosResult = 0;
  // Without an entry there is nowhere sensible to jump: vector 0's slot is
  // no disk service. The call fails the way a BIOS refuses a command.
  if (program.BiosEntry == FarAddress{}) {
    program.LastBiosResult = NoBiosEntryStatus;
    return false;
  }
  Platform& pc = program.platform;
  const FarAddress transfer = TransferArea(program);
  // The area starts as the buffer, so a write sends the buffer and a read
  // that moves fewer bytes leaves the rest as the caller had it.
  pc.WriteBlock(transfer, buffer);

  Registers regs;
  regs.ax = ax;
  regs.cx = cx;
  regs.dx = dx;
  regs.es = transfer.segment;
  regs.bx = transfer.offset;
  regs.flags = FlagInterrupt;
  pc.CallFarWithFlags(program.BiosEntry, regs);

  if (regs.Carry()) {
    program.LastBiosResult = regs.ax;
    return false;
  }
  pc.ReadBlock(transfer, buffer);
  return true;
}

uint8_t ReadSectorsInt13(DiskPart& program, uint16_t drive, uint16_t cylinder, uint16_t head, uint16_t sector,
                         uint16_t count, SectorBuffer& buffer) {
  Platform& pc = program.platform;
  const FarAddress transfer = TransferArea(program);
  pc.WriteBlock(transfer, buffer);

  Registers regs;
  regs.set_ah(ReadSectors);
  regs.set_al(Registers::Low(count));
  regs.set_ch(Registers::Low(cylinder));
  regs.set_cl(static_cast<uint8_t>((sector & 0x3F) | ((cylinder >> 2) & 0xC0)));
  regs.set_dh(Registers::Low(head));
  regs.set_dl(Registers::Low(drive));
  regs.es = transfer.segment;
  regs.bx = transfer.offset;
  regs.flags = FlagInterrupt;
  pc.Interrupt(Int13Vector, regs);

  if (regs.Carry()) return regs.ah();
  pc.ReadBlock(transfer, buffer);
  return 0;
}

uint8_t CountHardDisks(DiskPart& program) {
  Registers regs;
  regs.set_ah(DriveParameters);
  regs.set_dl(FirstHardDisk);
  regs.flags = FlagInterrupt;
  program.platform.Interrupt(Int13Vector, regs);
  return regs.Carry() ? 0 : regs.dl();
}

bool ReadMbrBios(DiskPart& program) {
  return program.Snapshot.MbrBiosRead = CallBiosDisk(program, ReadOneSector, CylinderZeroSectorOne, MbrHeadAndDrive, program.Snapshot.MbrBios);
}

bool ReadMbrInt13(DiskPart& program) {
  return program.Snapshot.MbrInt13Read = ReadSectorsInt13(program, FirstHardDisk, 0, 0, 1, 1, program.Snapshot.MbrInt13) == 0;
}

bool ReadMbrInt25(DiskPart& program) {
  return program.Snapshot.MbrInt25Read = CallBiosDisk(program, ReadOneSector, CylinderZeroSectorOne, MbrHeadAndDrive, program.Snapshot.MbrInt25);
}

bool ReadBootBios(DiskPart& program) {
  return program.Snapshot.BootBiosRead = CallBiosDisk(program, ReadOneSector, CylinderZeroSectorOne, BootHeadAndDrive, program.Snapshot.BootBios);
}

bool ReadBootInt13(DiskPart& program) {
  return program.Snapshot.BootInt13Read = ReadSectorsInt13(program, FirstHardDisk, 0, 1, 1, 1, program.Snapshot.BootInt13) == 0;
}

bool ReadFloppyBoot(DiskPart& program, uint8_t drive) {
  return CallBiosDisk(program, ReadOneSector, CylinderZeroSectorOne, DriveWithHeadZero(drive),
                      program.Snapshot.FloppyBoot);
}

bool WriteFloppyBoot(DiskPart& program, uint8_t drive, SectorBuffer image) {
  return CallBiosDisk(program, WriteOneSector, CylinderZeroSectorOne, DriveWithHeadZero(drive), image);
}

}  // namespace zv::lowlevel
