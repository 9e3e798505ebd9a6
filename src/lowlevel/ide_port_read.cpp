/*
 * Issues one polled single-sector read and settles the outcome before touching the buffer.
 * MbrIdeRead and MbrIde are set on both paths, so MbrBios must be filled beforehand.
 */
#include "lowlevel/ide_port_read.h"

#include <cstddef>

#include "lowlevel/ide_ports.h"

namespace zv::lowlevel {
IdeReadOutcome ReadMbrIde(DiskPart& program) {
  using namespace ide;
  Platform& pc = program.platform;
  pc.OutByte(DriveHeadPort, DriveHeadMaster);
  pc.OutByte(SectorCountPort, 1);
  pc.OutByte(SectorNumberPort, 1);
  pc.OutByte(CylinderLowPort, 0);
  pc.OutByte(CylinderHighPort, 0);
  // Written last: the command starts the drive on the address and count already in the registers.
  pc.OutByte(StatusCommandPort, CommandReadSectorsWithRetries);

  IdeReadOutcome outcome = IdeReadOutcome::TimedOut;
  for (uint32_t reads = 0; reads < IdeDataRequestWaitReads; ++reads) {
    const uint8_t status = pc.InByte(StatusCommandPort);
    // Must precede the DRQ test: FFh has bit 3 set too and would pass for Delivered.
    if (status == StatusFloatingBus) {
      outcome = IdeReadOutcome::NoController;
      break;
    }
    if (status & StatusDataRequest) {
      outcome = IdeReadOutcome::Delivered;
      break;
    }
  }

  SectorBuffer& sector = program.Snapshot.MbrIde;
  program.Snapshot.MbrIdeRead = outcome == IdeReadOutcome::Delivered;
  if (outcome != IdeReadOutcome::Delivered) {
    // Without the drive's own copy the test must come out as "no
    // difference": the BIOS copy stands in.
    sector = program.Snapshot.MbrBios;
    return outcome;
  }
  for (size_t word = 0; word < SectorWords; ++word) {
    const uint16_t value = pc.InWord(DataPort);
    // Low byte first, unlike the IDENTIFY texts: word 255 read as AA55h puts 55h at 510, AAh at
    // 511.
    sector[2 * word] = static_cast<uint8_t>(value & 0xFF);
    sector[2 * word + 1] = static_cast<uint8_t>(value >> 8);
  }
  return outcome;
}

}  // namespace zv::lowlevel
