#include "lowlevel/ide_port_read.h"

#include <cstddef>

namespace zv::lowlevel {
namespace {

// The primary controller's command block.
constexpr uint16_t DataPort = 0x1F0;
constexpr uint16_t SectorCountPort = 0x1F2;
constexpr uint16_t SectorNumberPort = 0x1F3;
constexpr uint16_t CylinderLowPort = 0x1F4;
constexpr uint16_t CylinderHighPort = 0x1F5;
constexpr uint16_t DriveHeadPort = 0x1F6;
constexpr uint16_t StatusCommandPort = 0x1F7;  // status when read, command when written

// Drive/head: bits 7 and 5 always set, bit 6 clear for CHS, bit 4 clear
// for the master, head 0 in bits 0-3.
constexpr uint8_t MasterChsHeadZero = 0xA0;
constexpr uint8_t ReadSectorsWithRetries = 0x20;

constexpr uint8_t StatusDataRequest = 0x08;
// A status register never reads all ones; a bus that nobody drives does,
// through its pull-ups.
constexpr uint8_t StatusFloatingBus = 0xFF;

constexpr size_t SectorWords = 256;

}  // namespace

IdeReadOutcome ReadMbrIde(Program& program) {
  Platform& pc = program.platform;
  pc.OutByte(DriveHeadPort, MasterChsHeadZero);
  pc.OutByte(SectorCountPort, 1);
  pc.OutByte(SectorNumberPort, 1);
  pc.OutByte(CylinderLowPort, 0);
  pc.OutByte(CylinderHighPort, 0);
  pc.OutByte(StatusCommandPort, ReadSectorsWithRetries);

  IdeReadOutcome outcome = IdeReadOutcome::TimedOut;
  for (uint32_t reads = 0; reads < IdeDataRequestWaitReads; ++reads) {
    const uint8_t status = pc.InByte(StatusCommandPort);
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
  if (outcome != IdeReadOutcome::Delivered) {
    // Without the drive's own copy the test must come out as "no
    // difference": the BIOS copy stands in.
    sector = program.Snapshot.MbrBios;
    return outcome;
  }
  for (size_t word = 0; word < SectorWords; ++word) {
    const uint16_t value = pc.InWord(DataPort);
    sector[2 * word] = static_cast<uint8_t>(value & 0xFF);
    sector[2 * word + 1] = static_cast<uint8_t>(value >> 8);
  }
  return outcome;
}

}  // namespace zv::lowlevel
