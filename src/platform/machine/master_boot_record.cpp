// Our master boot record: the boot program comes from boot_code/
// master_boot_record.asm (assembled at build time), the partition table
// and the signature are written here.
#include "platform/machine/boot_code/master_boot_record_code.h"
#include "platform/machine/boot_sectors.h"

namespace zv::machine {
namespace {

constexpr std::size_t BootCodeOffset = 0x000;
constexpr std::size_t PartitionTableOffset = 0x1BE;
constexpr std::size_t SignatureOffset = 0x1FE;
// The boot code must end by byte 446, or the partition entry written after it would overwrite its
// tail. The table's four 16-byte entries then run up to the signature at 510.
static_assert(BootCodeOffset + boot_code::MasterBootRecordCode.size() <= PartitionTableOffset);

// Partition entry fields.
constexpr std::size_t EntryBootFlag = 0;
constexpr std::size_t EntryFirstChs = 1;
constexpr std::size_t EntryType = 4;
constexpr std::size_t EntryLastChs = 5;
constexpr std::size_t EntryFirstLba = 8;
constexpr std::size_t EntrySectorCount = 12;

void PutEntry(Sector& sector, std::size_t offset, const DiskGeometry& geometry,
              const PartitionEntry& partition) {
  const PackedChs first = PackChs(geometry, partition.first_lba);
  // The last sector is inclusive: a partition at 63 with 1000 sectors ends at 1062. The count must
  // be at least 1 for this to make sense.
  const PackedChs last = PackChs(geometry, partition.first_lba + partition.sector_count - 1);
  PutByte(sector, offset + EntryBootFlag, partition.active ? 0x80 : 0x00);
  PutByte(sector, offset + EntryFirstChs, first.head);
  PutByte(sector, offset + EntryFirstChs + 1, first.sector_and_cylinder_high);
  PutByte(sector, offset + EntryFirstChs + 2, first.cylinder_low);
  PutByte(sector, offset + EntryType, partition.type);
  PutByte(sector, offset + EntryLastChs, last.head);
  PutByte(sector, offset + EntryLastChs + 1, last.sector_and_cylinder_high);
  PutByte(sector, offset + EntryLastChs + 2, last.cylinder_low);
  // The LBA fields hold the true start and length even where the CHS fields above were capped by
  // PackChs.
  PutDword(sector, offset + EntryFirstLba, partition.first_lba);
  PutDword(sector, offset + EntrySectorCount, partition.sector_count);
}

}  // namespace

// With 16 heads and 63 sectors a cylinder is 1008 sectors, so LBA 1000000 is cylinder 992, head 1,
// sector 2. Heads and sectors per track must not be zero, as both are divided by.
PackedChs PackChs(const DiskGeometry& geometry, uint32_t lba) {
  const uint32_t per_cylinder = uint32_t{geometry.heads} * geometry.sectors_per_track;
  uint32_t cylinder = lba / per_cylinder;
  uint32_t head = lba % per_cylinder / geometry.sectors_per_track;
  uint32_t sector = lba % geometry.sectors_per_track + 1;
  // CHS has ten bits for the cylinder. Anything beyond is given as the last address that fits,
  // which for 16 heads and 63 sectors starts at LBA 1032192.
  if (cylinder > 1023) {
    cylinder = 1023;
    head = geometry.heads - 1u;
    sector = geometry.sectors_per_track;
  }
  // Cylinder bits 8 and 9 move to the top two bits of the sector byte: cylinder 992 (0x3E0) with
  // sector 2 gives 0xC2, and the low byte is 0xE0.
  return {static_cast<uint8_t>(head), static_cast<uint8_t>(sector | ((cylinder >> 2) & 0xC0)),
          static_cast<uint8_t>(cylinder)};
}

Sector MakeMasterBootRecord(const DiskGeometry& geometry, const PartitionEntry& partition) {
  Sector sector{};
  PutBytes(sector, BootCodeOffset, boot_code::MasterBootRecordCode);
  PutEntry(sector, PartitionTableOffset, geometry, partition);  // the other three stay empty
  PutWord(sector, SignatureOffset, 0xAA55);
  return sector;
}

}  // namespace zv::machine
