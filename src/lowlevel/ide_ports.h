// The primary IDE controller's registers, as both port paths of the
// program use them: the master boot record read and IDENTIFY DEVICE.
#pragma once

#include <cstdint>

namespace zv::lowlevel::ide {

// Command block.
inline constexpr uint16_t DataPort = 0x1F0;
inline constexpr uint16_t SectorCountPort = 0x1F2;
inline constexpr uint16_t SectorNumberPort = 0x1F3;
inline constexpr uint16_t CylinderLowPort = 0x1F4;
inline constexpr uint16_t CylinderHighPort = 0x1F5;
inline constexpr uint16_t DriveHeadPort = 0x1F6;
inline constexpr uint16_t StatusCommandPort = 0x1F7;  // status when read, command when written
// Control block: device control when written.
inline constexpr uint16_t ControlPort = 0x3F6;

// Drive/head: bits 7 and 5 always set, bit 6 clear for CHS, bit 4 the
// device (0 the master), the head in bits 0-3.
inline constexpr uint8_t DriveHeadMaster = 0xA0;

inline constexpr uint8_t StatusBusy = 0x80;
inline constexpr uint8_t StatusDataRequest = 0x08;
// A status register never reads all ones; a bus that nobody drives does,
// through its pull-ups.
inline constexpr uint8_t StatusFloatingBus = 0xFF;

inline constexpr uint8_t CommandReadSectorsWithRetries = 0x20;
inline constexpr uint8_t CommandIdentifyDevice = 0xEC;

// Device control: bit 1 (nIEN) keeps the drive's interrupt request off,
// bit 2 (SRST) clear, so no reset.
inline constexpr uint8_t ControlNoInterrupt = 0x02;

inline constexpr uint16_t SectorWords = 256;

}  // namespace zv::lowlevel::ide
