/*
 * Reads and writes a drive's sectors through INT 13h calls made on the guest's behalf. The first
 * request asks for the geometry, which then decides how each run is addressed: by CHS up to
 * cylinder 1023, by extended LBA calls beyond it. Data passes through one buffer in guest memory,
 * so longer requests are split into runs and copied run by run. Each transfer is retried with a
 * drive reset between tries.
 */
#include "platform/pc/dos/bios_sectors.h"

namespace zv::pc::dos {
namespace {

constexpr uint8_t Reset = 0x00;
constexpr uint8_t ReadFunction = 0x02;
constexpr uint8_t WriteFunction = 0x03;
constexpr uint8_t Parameters = 0x08;
constexpr uint8_t ExtensionsPresent = 0x41;
constexpr uint8_t ExtendedRead = 0x42;
constexpr uint8_t ExtendedWrite = 0x43;
constexpr uint32_t LastChsCylinder = 1023;
constexpr int Attempts = 3;
constexpr uint32_t SectorSize = fat::SectorBytes;

}  // namespace

BiosSectors::BiosSectors(const Int13Call& int13, GuestMemory& memory, uint8_t drive)
    : int13_(int13), memory_(memory), drive_(drive) {}

std::optional<BiosSectors::Geometry> BiosSectors::Ask() {
  // A failed query is remembered too: geometry_ stays empty and later requests fail without
  // calling the BIOS again.
  if (asked_) return geometry_;
  asked_ = true;
  Registers regs;
  regs.set_ah(Parameters);
  regs.set_dl(drive_);
  int13_(regs);
  if (regs.Carry()) return std::nullopt;
  const uint32_t sectors = regs.cl() & 0x3F;
  // CH holds the low eight bits of the highest cylinder number and CL's top two bits are bits 8
  // and 9. CH = FFh with CL = FFh gives 1023 + 1 = 1024 cylinders and 63 sectors.
  const uint32_t cylinders = (uint32_t{regs.ch()} | uint32_t{regs.cl() & 0xC0u} << 2) + 1;
  const uint32_t heads = uint32_t{regs.dh()} + 1;
  if (sectors == 0) return std::nullopt;
  geometry_ = Geometry{cylinders, heads, sectors};
  return geometry_;
}

// A request the BIOS refuses is tried again after a reset of the drive, as
// DOS does for a disk that needs a moment.
template <class Request>
bool BiosSectors::WithRetries(Request request) {
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    // Registers are built anew for each try, because the call returns its results in the same
    // object.
    Registers regs = request();
    int13_(regs);
    if (!regs.Carry()) return true;
    Registers reset;
    reset.set_ah(Reset);
    reset.set_dl(drive_);
    int13_(reset);
  }
  return false;
}

bool BiosSectors::Transfer(uint8_t function, uint64_t lba, uint8_t count) {
  // Needs an earlier successful Ask, since geometry_ is read without a check.
  const Geometry g = *geometry_;
  const uint64_t track = lba / g.sectors;
  const uint64_t cylinder = track / g.heads;
  if (cylinder > LastChsCylinder) {
    return HasLba() && TransferLba(function == ReadFunction ? ExtendedRead : ExtendedWrite, lba, count);
  }
  return WithRetries([&] {
    Registers regs;
    regs.set_ah(function);
    regs.set_al(count);
    regs.set_ch(static_cast<uint8_t>(cylinder & 0xFF));
    // Sectors count from 1 in the low six bits. Cylinder 300 (12Ch) puts 2Ch in CH and 40h in CL's
    // upper bits.
    regs.set_cl(static_cast<uint8_t>((lba % g.sectors + 1) | ((cylinder >> 2) & 0xC0)));
    regs.set_dh(static_cast<uint8_t>(track % g.heads));
    regs.set_dl(drive_);
    regs.es = DiskBufferSegment;
    regs.bx = 0;
    return regs;
  });
}

// CHS requests end with their track; LBA ones go on.
uint64_t BiosSectors::Reach(uint64_t lba) const {
  const uint64_t track = lba / geometry_->sectors;
  if (track / geometry_->heads > LastChsCylinder) return DiskBufferSectors;
  // With 63 sectors a track, LBA 100 is at index 37, which leaves 26 sectors. Ending there also
  // keeps a CHS run from crossing into cylinders that need LBA.
  return geometry_->sectors - lba % geometry_->sectors;
}

bool BiosSectors::HasLba() {
  if (!lba_) {
    Registers regs;
    regs.set_ah(ExtensionsPresent);
    regs.bx = 0x55AA;
    regs.set_dl(drive_);
    int13_(regs);
    // Support needs all three: no carry, the signature returned with its bytes swapped, and bit 0
    // of CX for the packet calls. The answer is kept, so the drive is asked once.
    lba_ = !regs.Carry() && regs.bx == 0xAA55 && (regs.cx & 0x0001) != 0;
  }
  return *lba_;
}

bool BiosSectors::TransferLba(uint8_t function, uint64_t lba, uint8_t count) {
  const FarAddress packet{DiskBufferSegment, DiskPacketOffset};
  // The packet is written again for each try: a BIOS may leave in it how
  // much it moved.
  return WithRetries([&] {
    memory_.SetByte(packet, 0x10);
    memory_.SetByte(At(packet, 1), 0);
    memory_.SetWord(At(packet, 2), count);
    memory_.SetWord(At(packet, 4), 0);
    memory_.SetWord(At(packet, 6), DiskBufferSegment);
    memory_.SetDword(At(packet, 8), static_cast<uint32_t>(lba));
    memory_.SetDword(At(packet, 12), static_cast<uint32_t>(lba >> 32));
    Registers regs;
    regs.set_ah(function);
    regs.set_dl(drive_);
    regs.ds = packet.segment;
    regs.si = packet.offset;
    return regs;
  });
}

bool BiosSectors::ReadSectors(uint64_t lba, std::span<uint8_t> into) {
  if (!Ask()) return false;
  const FarAddress buffer{DiskBufferSegment, 0};
  uint64_t done = 0;
  // Bytes beyond the last whole sector are left untouched.
  const uint64_t count = into.size() / SectorSize;
  while (done < count) {
    const uint64_t at = lba + done;
    const auto n = static_cast<uint8_t>(std::min<uint64_t>({count - done, Reach(at), DiskBufferSectors}));
    if (!Transfer(ReadFunction, at, n)) return false;
    // Copied out before the next run, which overwrites the same buffer.
    memory_.Read(buffer, into.subspan(done * SectorSize, size_t{n} * SectorSize));
    done += n;
  }
  return true;
}

bool BiosSectors::WriteSectors(uint64_t lba, std::span<const uint8_t> from) {
  if (!Ask()) return false;
  const FarAddress buffer{DiskBufferSegment, 0};
  uint64_t done = 0;
  const uint64_t count = from.size() / SectorSize;
  while (done < count) {
    const uint64_t at = lba + done;
    const auto n = static_cast<uint8_t>(std::min<uint64_t>({count - done, Reach(at), DiskBufferSectors}));
    memory_.Write(buffer, from.subspan(done * SectorSize, size_t{n} * SectorSize));
    // Runs before a failed one have already been written, so false can leave the range partly
    // changed.
    if (!Transfer(WriteFunction, at, n)) return false;
    done += n;
  }
  return true;
}

}  // namespace zv::pc::dos
