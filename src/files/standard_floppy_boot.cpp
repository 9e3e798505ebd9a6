#include "files/standard_floppy_boot.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace zv::files {
namespace {

using namespace floppy_boot;

// The BIOS loads a boot sector at 0000:7C00; the boot program reads its own
// parameter block there, so field addresses are this plus the offset.
constexpr uint16_t LoadAddress = 0x7C00;
constexpr uint16_t At(size_t offset) { return static_cast<uint16_t>(LoadAddress + offset); }
constexpr uint8_t Lo(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
constexpr uint8_t Hi(uint16_t word) { return static_cast<uint8_t>(word >> 8); }

// Where the boot program puts what it reads: the first root directory
// sector low in memory, and the start of IBMBIO.COM at 0070:0000, where a
// DOS loader expects to run.
constexpr uint16_t DirectoryBuffer = 0x0500;
constexpr uint16_t SecondEntry = DirectoryBuffer + 0x20;
constexpr uint16_t FirstEntryCluster = DirectoryBuffer + 0x1A;
constexpr uint16_t LoaderSegment = 0x0070;
constexpr uint16_t LoaderAddress = LoaderSegment << 4;
constexpr uint8_t LoaderSectors = 3;

constexpr std::string_view SystemFiles = "IBMBIO  COM" "IBMDOS  COM";
constexpr std::string_view MessageText =
    "Non-System disk or disk error\r\n"
    "Replace and press any key when ready\r\n";

// The boot program's code, written for an 8086, at 7C3Eh. The BIOS enters
// it with DL = the drive it booted from. It finds the root directory from
// the parameter block, checks that the first two entries are IBMBIO.COM
// and IBMDOS.COM (where SYS puts them), loads the first three sectors of
// IBMBIO.COM (which brings in the rest of DOS itself) and jumps there with
// CH = media descriptor, DL = boot drive, AX:BX = first sector of the data
// area. Anything else, a failed read too, shows the message, waits for a
// key and restarts the boot through int 19h. Sector numbers are kept in 16
// bits and cylinders below 256, which every diskette format meets.
constexpr std::array<uint8_t, BootCodeSize> Code = {
    // start: a stack below the sector, data segments at 0
    0xFA,                                             // 7C3E  cli
    0x31, 0xC0,                                       // 7C3F  xor  ax, ax
    0x8E, 0xD0,                                       // 7C41  mov  ss, ax
    0xBC, Lo(LoadAddress), Hi(LoadAddress),           // 7C43  mov  sp, 7C00h
    0x8E, 0xD8,                                       // 7C46  mov  ds, ax
    0x8E, 0xC0,                                       // 7C48  mov  es, ax
    0xFB,                                             // 7C4A  sti
    0xFC,                                             // 7C4B  cld
    0x88, 0x16, Lo(At(DriveNumber)), Hi(At(DriveNumber)),          // 7C4C  mov  [DriveNumber], dl
    // bp = root directory sectors = (entries * 32 + bytes - 1) / bytes
    0xB8, 0x20, 0x00,                                 // 7C50  mov  ax, 32
    0xF7, 0x26, Lo(At(RootEntries)), Hi(At(RootEntries)),          // 7C53  mul  word [RootEntries]
    0x8B, 0x1E, Lo(At(BytesPerSector)), Hi(At(BytesPerSector)),    // 7C57  mov  bx, [BytesPerSector]
    0x01, 0xD8,                                       // 7C5B  add  ax, bx
    0x48,                                             // 7C5D  dec  ax
    0xF7, 0xF3,                                       // 7C5E  div  bx
    0x95,                                             // 7C60  xchg bp, ax
    // ax = root directory = FATs * sectors per FAT + hidden + reserved
    0xA0, Lo(At(FatCount)), Hi(At(FatCount)),         // 7C61  mov  al, [FatCount]
    0x98,                                             // 7C64  cbw
    0xF7, 0x26, Lo(At(SectorsPerFat)), Hi(At(SectorsPerFat)),      // 7C65  mul  word [SectorsPerFat]
    0x03, 0x06, Lo(At(HiddenSectors)), Hi(At(HiddenSectors)),      // 7C69  add  ax, [HiddenSectors]
    0x03, 0x06, Lo(At(ReservedSectors)), Hi(At(ReservedSectors)),  // 7C6D  add  ax, [ReservedSectors]
    // bp = first sector of the data area
    0x01, 0xC5,                                       // 7C71  add  bp, ax
    0xBB, Lo(DirectoryBuffer), Hi(DirectoryBuffer),   // 7C73  mov  bx, 0500h
    0xE8, 0x5E, 0x00,                                 // 7C76  call read_sector
    // the first two entries must be the system files
    0xBF, Lo(DirectoryBuffer), Hi(DirectoryBuffer),   // 7C79  mov  di, 0500h
    0xBE, Lo(At(SystemFileNames)), Hi(At(SystemFileNames)),        // 7C7C  mov  si, SystemFileNames
    0xB9, SystemFileNameSize, 0x00,                   // 7C7F  mov  cx, 11
    0xF3, 0xA6,                                       // 7C82  repe cmpsb
    0x75, 0x3A,                                       // 7C84  jne  no_system
    0xBF, Lo(SecondEntry), Hi(SecondEntry),           // 7C86  mov  di, 0520h    ; si is at "IBMDOS  COM"
    0xB1, SystemFileNameSize,                         // 7C89  mov  cl, 11
    0xF3, 0xA6,                                       // 7C8B  repe cmpsb
    0x75, 0x31,                                       // 7C8D  jne  no_system
    // ax = IBMBIO's first sector = data area + (cluster - 2) * sectors per cluster
    0xA1, Lo(FirstEntryCluster), Hi(FirstEntryCluster),            // 7C8F  mov  ax, [051Ah]
    0x48,                                             // 7C92  dec  ax
    0x48,                                             // 7C93  dec  ax
    0x8A, 0x1E, Lo(At(SectorsPerCluster)), Hi(At(SectorsPerCluster)),  // 7C94  mov  bl, [SectorsPerCluster]
    0x30, 0xFF,                                       // 7C98  xor  bh, bh
    0xF7, 0xE3,                                       // 7C9A  mul  bx
    0x01, 0xE8,                                       // 7C9C  add  ax, bp
    0xBB, Lo(LoaderAddress), Hi(LoaderAddress),       // 7C9E  mov  bx, 0700h
    0xBF, LoaderSectors, 0x00,                        // 7CA1  mov  di, 3
    // load_next:
    0xE8, 0x30, 0x00,                                 // 7CA4  call read_sector
    0x40,                                             // 7CA7  inc  ax
    0x03, 0x1E, Lo(At(BytesPerSector)), Hi(At(BytesPerSector)),    // 7CA8  add  bx, [BytesPerSector]
    0x4F,                                             // 7CAC  dec  di
    0x75, 0xF5,                                       // 7CAD  jnz  load_next
    // hand over to the loader
    0x8A, 0x2E, Lo(At(MediaDescriptor)), Hi(At(MediaDescriptor)),  // 7CAF  mov  ch, [MediaDescriptor]
    0x8A, 0x16, Lo(At(DriveNumber)), Hi(At(DriveNumber)),          // 7CB3  mov  dl, [DriveNumber]
    0x89, 0xEB,                                       // 7CB7  mov  bx, bp
    0x31, 0xC0,                                       // 7CB9  xor  ax, ax
    0xEA, 0x00, 0x00, Lo(LoaderSegment), Hi(LoaderSegment),        // 7CBB  jmp  0070:0000
    // no_system: the message through the BIOS teletype
    0xBE, Lo(At(Message)), Hi(At(Message)),           // 7CC0  mov  si, Message
    // print_next:
    0xAC,                                             // 7CC3  lodsb
    0x08, 0xC0,                                       // 7CC4  or   al, al
    0x74, 0x09,                                       // 7CC6  jz   wait_key
    0xB4, 0x0E,                                       // 7CC8  mov  ah, 0Eh
    0xBB, 0x07, 0x00,                                 // 7CCA  mov  bx, 0007h    ; page 0, grey
    0xCD, 0x10,                                       // 7CCD  int  10h
    0xEB, 0xF2,                                       // 7CCF  jmp  print_next
    // wait_key: any key, then boot again
    0x31, 0xC0,                                       // 7CD1  xor  ax, ax
    0xCD, 0x16,                                       // 7CD3  int  16h
    0xCD, 0x19,                                       // 7CD5  int  19h
    // read_sector: sector ax to es:bx, three tries with a drive reset
    // between them (a diskette motor that is still spinning up fails the
    // first); keeps ax, bx, si, di and bp
    0x50,                                             // 7CD7  push ax
    0x53,                                             // 7CD8  push bx
    0x56,                                             // 7CD9  push si
    0x31, 0xD2,                                       // 7CDA  xor  dx, dx
    0xF7, 0x36, Lo(At(SectorsPerTrack)), Hi(At(SectorsPerTrack)),  // 7CDC  div  word [SectorsPerTrack]
    0x42,                                             // 7CE0  inc  dx
    0x88, 0xD1,                                       // 7CE1  mov  cl, dl       ; sector, from 1
    0x31, 0xD2,                                       // 7CE3  xor  dx, dx
    0xF7, 0x36, Lo(At(Heads)), Hi(At(Heads)),         // 7CE5  div  word [Heads]
    0x88, 0xD6,                                       // 7CE9  mov  dh, dl       ; head
    0x88, 0xC5,                                       // 7CEB  mov  ch, al       ; cylinder
    0x8A, 0x16, Lo(At(DriveNumber)), Hi(At(DriveNumber)),          // 7CED  mov  dl, [DriveNumber]
    0xBE, 0x03, 0x00,                                 // 7CF1  mov  si, 3
    // try_read:
    0xB8, 0x01, 0x02,                                 // 7CF4  mov  ax, 0201h
    0xCD, 0x13,                                       // 7CF7  int  13h
    0x73, 0x09,                                       // 7CF9  jnc  read_done
    0x31, 0xC0,                                       // 7CFB  xor  ax, ax
    0xCD, 0x13,                                       // 7CFD  int  13h
    0x4E,                                             // 7CFF  dec  si
    0x75, 0xF2,                                       // 7D00  jnz  try_read
    0xEB, 0xBC,                                       // 7D02  jmp  no_system
    // read_done:
    0x5E,                                             // 7D04  pop  si
    0x5B,                                             // 7D05  pop  bx
    0x58,                                             // 7D06  pop  ax
    0xC3,                                             // 7D07  ret
};
static_assert(BootProgram + BootProgramSize == Signature);
static_assert(At(BootCode) == 0x7C3E && At(SystemFileNames) == 0x7D08, "the listing's addresses");
static_assert(Message + MessageText.size() + 1 <= Signature, "the message and its end fit");

constexpr void PutWord(SectorBuffer& sector, size_t at, uint16_t value) {
  sector[at] = Lo(value);
  sector[at + 1] = Hi(value);
}

constexpr void PutLong(SectorBuffer& sector, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) sector[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr void PutText(SectorBuffer& sector, size_t at, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) sector[at + i] = static_cast<uint8_t>(text[i]);
}

constexpr SectorBuffer Build() {
  SectorBuffer sector{};
  sector[Jump] = 0xEB;
  sector[Jump + 1] = static_cast<uint8_t>(BootProgram - (Jump + 2));
  sector[Jump + 2] = 0x90;
  PutText(sector, OemName, "IBM  5.0");
  PutWord(sector, BytesPerSector, 512);
  sector[SectorsPerCluster] = 1;
  PutWord(sector, ReservedSectors, 1);
  sector[FatCount] = 2;
  PutWord(sector, RootEntries, 224);
  PutWord(sector, TotalSectors, 2880);
  sector[MediaDescriptor] = 0xF0;
  PutWord(sector, SectorsPerFat, 9);
  PutWord(sector, SectorsPerTrack, 18);
  PutWord(sector, Heads, 2);
  PutLong(sector, HiddenSectors, 0);
  PutLong(sector, LargeSectorCount, 0);
  sector[DriveNumber] = 0;
  sector[ReservedByte] = 0;
  sector[ExtendedSignature] = 0x29;
  PutLong(sector, VolumeSerial, 0x391F14FE);
  PutText(sector, VolumeLabel, "NO NAME    ");
  PutText(sector, FileSystemType, "FAT12   ");
  for (size_t i = 0; i < Code.size(); ++i) sector[BootCode + i] = Code[i];
  PutText(sector, SystemFileNames, SystemFiles);
  PutText(sector, Message, MessageText);
  sector[Message + MessageText.size()] = 0;
  sector[Signature] = 0x55;
  sector[Signature + 1] = 0xAA;
  return sector;
}

constexpr SectorBuffer Image = Build();

}  // namespace

const SectorBuffer& StandardFloppyBoot() { return Image; }

}  // namespace zv::files
