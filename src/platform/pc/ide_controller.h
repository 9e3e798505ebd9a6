// The primary IDE controller: command block 1F0h-1F7h, control block 3F6h,
// a master and a slave from the [[disk]] entries' `ide`. The task-file
// registers are shared, as on the cable; bit 4 of the drive/head register
// picks the device that answers. It always sees the image itself: the
// stealth of int 13h does not reach this far.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc/disk.h"

namespace zv::pc {

namespace ide {
inline constexpr uint16_t Data = 0x1F0;
inline constexpr uint16_t Error = 0x1F1;        // read; features when written
inline constexpr uint16_t SectorCount = 0x1F2;
inline constexpr uint16_t SectorNumber = 0x1F3; // LBA bits 0-7
inline constexpr uint16_t CylinderLow = 0x1F4;  // LBA bits 8-15
inline constexpr uint16_t CylinderHigh = 0x1F5; // LBA bits 16-23
inline constexpr uint16_t DriveHead = 0x1F6;    // bit 6 LBA, bit 4 slave, bits 0-3 head / LBA 24-27
inline constexpr uint16_t Status = 0x1F7;       // read; command when written
inline constexpr uint16_t AltStatus = 0x3F6;    // read; device control when written

inline constexpr uint8_t Busy = 0x80;
inline constexpr uint8_t Ready = 0x40;
inline constexpr uint8_t SeekComplete = 0x10;
inline constexpr uint8_t DataRequest = 0x08;
inline constexpr uint8_t ErrorBit = 0x01;

inline constexpr uint8_t Aborted = 0x04;        // error register: command refused
inline constexpr uint8_t IdNotFound = 0x10;     // error register: no such sector

inline constexpr uint8_t ReadSectors = 0x20;
inline constexpr uint8_t IdentifyDevice = 0xEC;
}  // namespace ide

class IdeController {
 public:
  explicit IdeController(const std::vector<Disk*>& disks);

  bool HandlesPort(uint16_t port) const;
  uint8_t In(uint16_t port);
  uint16_t InData();
  void Out(uint16_t port, uint8_t value);

 private:
  struct Device {
    Disk* disk = nullptr;
    uint8_t status = ide::Ready | ide::SeekComplete;
    uint8_t error = 0x01;  // diagnostics passed
    std::array<uint8_t, SectorBytes> buffer{};
    uint32_t word = 0;          // next word of the buffer to hand out
    uint32_t sectors_left = 0;  // including the one in the buffer
    uint64_t next_lba = 0;
    bool reading = false;
  };

  Device& Selected() { return devices_[(drive_head_ >> 4) & 1]; }
  bool Floating() { return Selected().disk == nullptr; }
  void Command(Device& device, uint8_t command);
  void StartRead(Device& device);
  bool LoadSector(Device& device);
  void Identify(Device& device);
  void Fail(Device& device, uint8_t error);
  void Reset();

  std::array<Device, 2> devices_;
  uint8_t features_ = 0;
  uint8_t sector_count_ = 1;
  uint8_t sector_number_ = 1;
  uint8_t cylinder_low_ = 0;
  uint8_t cylinder_high_ = 0;
  uint8_t drive_head_ = 0xA0;
  uint8_t control_ = 0;
};

}  // namespace zv::pc
