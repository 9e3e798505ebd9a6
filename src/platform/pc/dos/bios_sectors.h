// A BIOS disk as DOS reads it: sectors through the int 13h vector, so that
// whatever sits on the chain sees each request, the way resident code on a
// PC sees DOS's. CHS requests of at most one track, through a buffer in
// DOS's own memory; beyond the 1024 cylinders CHS reaches, the LBA
// requests (AH=42h/43h) of a BIOS that has them, as Windows 9x's DOS uses
// them. A failed request is retried after a reset, as DOS does, before the
// error goes up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "lowlevel/platform.h"
#include "platform/fat/sector_device.h"
#include "platform/machine/machine_config.h"
#include "platform/pc/dos/guest_memory.h"

namespace zv::pc::dos {

// The int 13h path of the machine: the call goes to the vector's handler.
using Int13Call = std::function<void(Registers&)>;

// DOS's disk buffer: 0140:0000 up, after the SFT and the environment.
inline constexpr uint16_t DiskBufferSegment = machine::DosDiskBufferSegment;
inline constexpr uint16_t DiskBufferSectors = machine::DosDiskBufferSectors;
// The disk address packet of an LBA request, right after the buffer.
inline constexpr uint16_t DiskPacketOffset = DiskBufferSectors * 512;

class BiosSectors : public fat::SectorDevice {
 public:
  BiosSectors(const Int13Call& int13, GuestMemory& memory, uint8_t drive);

  bool ReadSectors(uint64_t lba, std::span<uint8_t> into) override;
  bool WriteSectors(uint64_t lba, std::span<const uint8_t> from) override;

 private:
  struct Geometry {
    uint32_t cylinders;
    uint32_t heads;
    uint32_t sectors;
  };
  // Asked of the BIOS (AH=08h) at the first request.
  std::optional<Geometry> Ask();
  // One request of `count` sectors at `lba`, within one track.
  bool Transfer(uint8_t function, uint64_t lba, uint8_t count);
  bool TransferLba(uint8_t function, uint64_t lba, uint8_t count);
  template <class Request>
  bool WithRetries(Request request);
  bool HasLba();
  // How many sectors from `lba` one request may move.
  uint64_t Reach(uint64_t lba) const;

  const Int13Call& int13_;
  GuestMemory& memory_;
  uint8_t drive_;
  bool asked_ = false;
  std::optional<Geometry> geometry_;
  std::optional<bool> lba_;  // AH=41h asked
};

}  // namespace zv::pc::dos
