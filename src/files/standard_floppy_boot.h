// The one sector the program ever writes to a diskette: a standard boot
// sector of a 1.44 MB diskette, put over an infected one's boot sector by
// the drive A: cure. Built in, never read from anywhere.
#pragma once

#include <cstddef>

#include "files/files_part.h"

namespace zv::files {

// Where each field of the sector starts; multi-byte numbers are
// little-endian.
namespace floppy_boot {
inline constexpr size_t Jump = 0;               // 3: EBh 3Ch 90h, over the parameter block
inline constexpr size_t OemName = 3;            // 8
inline constexpr size_t BytesPerSector = 11;    // 2
inline constexpr size_t SectorsPerCluster = 13; // 1
inline constexpr size_t ReservedSectors = 14;   // 2
inline constexpr size_t FatCount = 16;          // 1
inline constexpr size_t RootEntries = 17;       // 2
inline constexpr size_t TotalSectors = 19;      // 2
inline constexpr size_t MediaDescriptor = 21;   // 1
inline constexpr size_t SectorsPerFat = 22;     // 2
inline constexpr size_t SectorsPerTrack = 24;   // 2
inline constexpr size_t Heads = 26;             // 2
inline constexpr size_t HiddenSectors = 28;     // 4
inline constexpr size_t LargeSectorCount = 32;  // 4
inline constexpr size_t DriveNumber = 36;       // 1
inline constexpr size_t ReservedByte = 37;      // 1
inline constexpr size_t ExtendedSignature = 38; // 1
inline constexpr size_t VolumeSerial = 39;      // 4
inline constexpr size_t VolumeLabel = 43;       // 11
inline constexpr size_t FileSystemType = 54;    // 8
inline constexpr size_t BootProgram = 62;       // everything up to the signature
inline constexpr size_t BootProgramSize = 448;
inline constexpr size_t Signature = 510;        // 2: 55h AAh

// Inside the boot program: its code, the two system files' directory
// names it looks for, and its message (ended by a zero byte).
inline constexpr size_t BootCode = BootProgram;
inline constexpr size_t BootCodeSize = 202;
inline constexpr size_t SystemFileNames = BootCode + BootCodeSize;  // 2 x 11
inline constexpr size_t SystemFileNameSize = 11;
inline constexpr size_t Message = SystemFileNames + 2 * SystemFileNameSize;
}  // namespace floppy_boot

// The image, the same on every call.
const SectorBuffer& StandardFloppyBoot();

}  // namespace zv::files
