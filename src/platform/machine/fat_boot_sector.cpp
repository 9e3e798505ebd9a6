// Our FAT boot sector: the boot program comes from boot_code/
// fat_boot_sector.asm (assembled at build time), which reads the fields
// written here at the same offsets.
#include "platform/machine/boot_code/fat_boot_sector_code.h"
#include "platform/machine/boot_sectors.h"

namespace zv::machine {
namespace {

// The parameter block, offsets in the sector.
constexpr std::size_t JumpOffset = 0;             // EB 3C 90
constexpr std::size_t OemNameOffset = 3;          // 8
constexpr std::size_t BytesPerSectorOffset = 11;  // 2
constexpr std::size_t SectorsPerClusterOffset = 13;
constexpr std::size_t ReservedSectorsOffset = 14;  // 2
constexpr std::size_t FatCountOffset = 16;
constexpr std::size_t RootEntriesOffset = 17;      // 2
constexpr std::size_t TotalSectorsOffset = 19;     // 2
constexpr std::size_t MediaOffset = 21;
constexpr std::size_t SectorsPerFatOffset = 22;    // 2
constexpr std::size_t SectorsPerTrackOffset = 24;  // 2
constexpr std::size_t HeadsOffset = 26;            // 2
constexpr std::size_t HiddenSectorsOffset = 28;    // 4
constexpr std::size_t LargeTotalOffset = 32;       // 4
constexpr std::size_t DriveNumberOffset = 36;
constexpr std::size_t ReservedByteOffset = 37;
constexpr std::size_t ExtendedSignatureOffset = 38;
constexpr std::size_t VolumeSerialOffset = 39;     // 4
constexpr std::size_t VolumeLabelOffset = 43;      // 11
constexpr std::size_t FileSystemOffset = 54;       // 8
// First byte after the file system name: 54 + 8 = 62.
constexpr std::size_t BootProgramOffset = 62;
// The two names fill 0x1E0 to 0x1F5, which leaves eight zero bytes before the signature at 0x1FE.
constexpr std::size_t FirstSystemFileOffset = 0x1E0;   // 11
constexpr std::size_t SecondSystemFileOffset = 0x1EB;  // 11, right after the first:
                                                       // one string compare runs over both
constexpr std::size_t SignatureOffset = 0x1FE;

constexpr uint8_t ExtendedBootSignature = 0x29;
// The boot program has the bytes from 62 up to 480, so at most 418. A longer one would have its
// tail overwritten by the system file names, which are written after it.
static_assert(BootProgramOffset + boot_code::FatBootProgramCode.size() <= FirstSystemFileOffset);

}  // namespace

Sector MakeFatBootSector(const FatBootParameters& p) {
  // Starting from zeros matters: the gap between the end of the boot program and the first file
  // name is never written.
  Sector sector{};
  PutByte(sector, JumpOffset, 0xEB);
  // A short jump counts from the end of its own two bytes, so 62 - 2 = 60 (0x3C) lands on the boot
  // program.
  PutByte(sector, JumpOffset + 1, static_cast<uint8_t>(BootProgramOffset - 2));
  PutByte(sector, JumpOffset + 2, 0x90);
  PutPadded(sector, OemNameOffset, p.oem_name, 8);
  PutWord(sector, BytesPerSectorOffset, p.bytes_per_sector);
  PutByte(sector, SectorsPerClusterOffset, p.sectors_per_cluster);
  PutWord(sector, ReservedSectorsOffset, p.reserved_sectors);
  PutByte(sector, FatCountOffset, p.fat_count);
  PutWord(sector, RootEntriesOffset, p.root_entries);
  // A volume too large for 16 bits has 0 here and its count in the 32-bit field: a partition of
  // 65536 sectors gives 0 and 65536, one of 65535 gives 65535 and 0.
  PutWord(sector, TotalSectorsOffset, p.total_sectors);
  PutByte(sector, MediaOffset, p.media);
  PutWord(sector, SectorsPerFatOffset, p.sectors_per_fat);
  PutWord(sector, SectorsPerTrackOffset, p.sectors_per_track);
  PutWord(sector, HeadsOffset, p.heads);
  // Sectors on the disk ahead of this volume: 0 for a diskette, the partition's first LBA on the
  // hard disk.
  PutDword(sector, HiddenSectorsOffset, p.hidden_sectors);
  PutDword(sector, LargeTotalOffset, p.large_total_sectors);
  PutByte(sector, DriveNumberOffset, p.drive_number);
  PutByte(sector, ReservedByteOffset, 0);
  // Tells readers that the serial number, label and file system name after it are present.
  PutByte(sector, ExtendedSignatureOffset, ExtendedBootSignature);
  PutDword(sector, VolumeSerialOffset, p.volume_serial);
  PutPadded(sector, VolumeLabelOffset, p.volume_label, 11);
  PutPadded(sector, FileSystemOffset, p.file_system, 8);
  PutBytes(sector, BootProgramOffset, boot_code::FatBootProgramCode);
  PutPadded(sector, FirstSystemFileOffset, p.first_system_file, 11);
  PutPadded(sector, SecondSystemFileOffset, p.second_system_file, 11);
  // A BIOS looks for 55 at byte 510 and AA at byte 511, the little-endian form of this word.
  PutWord(sector, SignatureOffset, 0xAA55);
  return sector;
}

}  // namespace zv::machine
