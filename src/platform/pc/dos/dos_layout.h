// Where this DOS keeps its structures and how they are laid out, byte by
// byte. Programs look into these (the PSP, the DTA after a search, the system
// file table through int 2Fh), so the offsets are those of MS-DOS 4 and later.
#pragma once

#include <cstdint>

namespace zv::pc::dos {

// DOS's own data in low memory, above the BIOS data area and the DOS
// communication area at 0500h: the system file table first, then the
// program's environment block.
inline constexpr uint16_t SftSegment = 0x0080;
inline constexpr uint16_t SftEntryCount = 30;  // FILES=30
inline constexpr uint16_t EnvironmentSegment = 0x0100;
inline constexpr uint16_t EnvironmentBytes = 0x0400;

// Program segment prefix.
namespace psp {
inline constexpr uint16_t Int20 = 0x00;         // CD 20: a jump target that ends the program
inline constexpr uint16_t MemoryTop = 0x02;     // first segment beyond the program's memory
inline constexpr uint16_t ParentPsp = 0x16;
inline constexpr uint16_t Jft = 0x18;           // the built-in job file table
inline constexpr uint16_t Environment = 0x2C;   // segment of the environment block
inline constexpr uint16_t JftSize = 0x32;       // word: entries in the job file table in use
inline constexpr uint16_t JftPointer = 0x34;    // far pointer: the job file table in use
inline constexpr uint16_t PreviousPsp = 0x38;
inline constexpr uint16_t DosCall = 0x50;       // CD 21 CB
inline constexpr uint16_t Fcb1 = 0x5C;
inline constexpr uint16_t Fcb2 = 0x6C;
inline constexpr uint16_t TailLength = 0x80;
inline constexpr uint16_t TailText = 0x81;
inline constexpr uint16_t DefaultDta = 0x80;
inline constexpr uint16_t Bytes = 0x100;
inline constexpr uint16_t JftEntries = 20;
inline constexpr uint8_t UnusedHandle = 0xFF;
inline constexpr uint16_t TailMaxChars = 126;   // leaves room for the closing 0Dh
}  // namespace psp

// System file table: a header, then one entry per open file or device.
namespace sft {
inline constexpr uint16_t NextTable = 0x00;     // far pointer, FFFF:FFFF for the last block
inline constexpr uint16_t Count = 0x04;         // word: entries in this block
inline constexpr uint16_t FirstEntry = 0x06;
inline constexpr uint16_t EntryBytes = 0x3B;

// Fields of one entry.
inline constexpr uint16_t HandleCount = 0x00;   // word: handles referring here; 0 = free
inline constexpr uint16_t OpenMode = 0x02;      // word: the AL of the open; bits 0-2 access
inline constexpr uint16_t Attribute = 0x04;     // byte: the file's DOS attribute
inline constexpr uint16_t DeviceInfo = 0x05;    // word: what IOCTL 4400h answers
inline constexpr uint16_t DevicePointer = 0x07; // far pointer: driver header or DPB
inline constexpr uint16_t StartCluster = 0x0B;
inline constexpr uint16_t Time = 0x0D;          // word: packed DOS time
inline constexpr uint16_t Date = 0x0F;          // word: packed DOS date
inline constexpr uint16_t Size = 0x11;          // dword
inline constexpr uint16_t Position = 0x15;      // dword: where the next read or write goes
inline constexpr uint16_t Name = 0x20;          // 11 bytes, blank-padded name and extension
inline constexpr uint16_t NameBytes = 11;
inline constexpr uint16_t OwnerPsp = 0x31;
}  // namespace sft

// Access codes in the low bits of the open mode.
inline constexpr uint8_t AccessMask = 0x07;
inline constexpr uint8_t AccessRead = 0x00;
inline constexpr uint8_t AccessWrite = 0x01;
inline constexpr uint8_t AccessReadWrite = 0x02;

// Device information word (IOCTL 4400h, SFT offset 05h).
namespace device {
inline constexpr uint16_t DriveMask = 0x003F;   // files: drive number, 0 = A:
inline constexpr uint16_t NotWritten = 0x0040;  // files: nothing written since the open
inline constexpr uint16_t IsDevice = 0x0080;
inline constexpr uint16_t Console = 0x80D3;     // standard input and output, special, no EOF
inline constexpr uint16_t Aux = 0x80C0;
inline constexpr uint16_t Printer = 0xA0C0;
}  // namespace device

// Disk transfer area as find first and find next leave it. The first 21
// bytes are DOS's own; this DOS keeps there where the search stands.
namespace dta {
inline constexpr uint16_t Drive = 0x00;          // drive number, 1 = A:
inline constexpr uint16_t Template = 0x01;       // 11 bytes: the pattern, blank-padded
inline constexpr uint16_t SearchAttribute = 0x0C;
inline constexpr uint16_t IndexLow = 0x0D;       // word: next listing entry to look at
inline constexpr uint16_t FolderId = 0x0F;       // word: which folder listing, low word
inline constexpr uint16_t IndexHigh = 0x11;      // word
inline constexpr uint16_t FolderIdHigh = 0x13;   // word: which folder listing, high word
inline constexpr uint16_t Attribute = 0x15;
inline constexpr uint16_t Time = 0x16;
inline constexpr uint16_t Date = 0x18;
inline constexpr uint16_t Size = 0x1A;
inline constexpr uint16_t Name = 0x1E;           // 13 bytes: NAME.EXT, NUL-padded
inline constexpr uint16_t NameBytes = 13;
inline constexpr uint32_t NoFolder = 0xFFFFFFFF; // a search that can find nothing more
}  // namespace dta

// File attribute bits.
namespace attr {
inline constexpr uint8_t ReadOnly = 0x01;
inline constexpr uint8_t Hidden = 0x02;
inline constexpr uint8_t System = 0x04;
inline constexpr uint8_t Volume = 0x08;
inline constexpr uint8_t Directory = 0x10;
inline constexpr uint8_t Archive = 0x20;
// The bits a program may set and that persist beside the files.
inline constexpr uint8_t Settable = ReadOnly | Hidden | System | Archive;
// Entries with these bits are found only when the search asks for them.
inline constexpr uint8_t Special = Hidden | System | Directory;
}  // namespace attr

}  // namespace zv::pc::dos
