// Our FAT boot sector. The BIOS (or our master boot record) loads it at
// 0000:7C00. The boot program finds the root directory from the parameter
// block, reads its first sector and starts DOS only when the two system
// files are its first two entries, as DOS's own loader requires: it loads
// the first three sectors of the first file to 0070:0000 and jumps there.
// Without them it asks for another disk and restarts through int 19h.
#include <array>
#include <string_view>

#include "platform/machine/boot_sectors.h"

namespace zv::machine {
namespace {

constexpr uint16_t LoadedAt = 0x7C00;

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
constexpr std::size_t BootProgramOffset = 62;
constexpr std::size_t FirstSystemFileOffset = 0x1E0;   // 11
constexpr std::size_t SecondSystemFileOffset = 0x1EB;  // 11, right after the first:
                                                       // one string compare runs over both
constexpr std::size_t SignatureOffset = 0x1FE;

constexpr uint8_t ExtendedBootSignature = 0x29;

constexpr std::string_view NoSystemText =
    "Non-System disk or disk error\r\nReplace and press any key when ready\r\n";

// The boot program reaches the parameter block through BP = 7C00h, its
// texts through absolute addresses; the root directory sector goes to 0500h.
constexpr uint8_t Bp(std::size_t offset) { return static_cast<uint8_t>(offset); }
constexpr uint8_t Lo(std::size_t offset) { return LowByte(static_cast<uint16_t>(LoadedAt + offset)); }
constexpr uint8_t Hi(std::size_t offset) { return HighByte(static_cast<uint16_t>(LoadedAt + offset)); }

constexpr std::size_t CodeSize = 0xD7;
constexpr std::size_t NoSystemTextOffset = BootProgramOffset + CodeSize;
static_assert(NoSystemTextOffset + NoSystemText.size() + 1 <= FirstSystemFileOffset);

// Stack frame below 7C00: [bp-4] root directory sector (32 bits), [bp-8]
// first data sector (32 bits), both counted from the start of the disk.
constexpr std::array<uint8_t, CodeSize> BootCode{
    0xFA,                                 // 7C3E cli
    0x33, 0xC0,                           // 7C3F xor ax,ax
    0x8E, 0xD0,                           // 7C41 mov ss,ax
    0xBC, 0x00, 0x7C,                     // 7C43 mov sp,7C00h
    0x8E, 0xD8,                           // 7C46 mov ds,ax
    0x8E, 0xC0,                           // 7C48 mov es,ax
    0xFB,                                 // 7C4A sti
    0xFC,                                 // 7C4B cld
    0x89, 0xE5,                           // 7C4C mov bp,sp
    0x88, 0x56, Bp(DriveNumberOffset),    // 7C4E mov [bp+drive],dl ; the drive we came from
    0x8A, 0x46, Bp(FatCountOffset),       // 7C51 mov al,[bp+fats]
    0x98,                                 // 7C54 cbw
    0xF7, 0x66, Bp(SectorsPerFatOffset),  // 7C55 mul word [bp+per_fat]
    0x03, 0x46, Bp(HiddenSectorsOffset),  // 7C58 add ax,[bp+hidden]
    0x13, 0x56, Bp(HiddenSectorsOffset + 2),  // 7C5B adc dx,[bp+hidden+2]
    0x03, 0x46, Bp(ReservedSectorsOffset),    // 7C5E add ax,[bp+reserved]
    0x83, 0xD2, 0x00,                     // 7C61 adc dx,0
    0x52,                                 // 7C64 push dx           ; root directory
    0x50,                                 // 7C65 push ax
    0x8B, 0x4E, Bp(BytesPerSectorOffset), // 7C66 mov cx,[bp+bytes_per_sector]
    0xB8, 0x20, 0x00,                     // 7C69 mov ax,32
    0xF7, 0x66, Bp(RootEntriesOffset),    // 7C6C mul word [bp+root_entries]
    0x01, 0xC8,                           // 7C6F add ax,cx
    0x48,                                 // 7C71 dec ax
    0xF7, 0xF1,                           // 7C72 div cx            ; root sectors, rounded up
    0x03, 0x46, 0xFC,                     // 7C74 add ax,[bp-4]
    0x8B, 0x56, 0xFE,                     // 7C77 mov dx,[bp-2]
    0x83, 0xD2, 0x00,                     // 7C7A adc dx,0
    0x52,                                 // 7C7D push dx           ; first data sector
    0x50,                                 // 7C7E push ax
    0x8B, 0x46, 0xFC,                     // 7C7F mov ax,[bp-4]
    0x8B, 0x56, 0xFE,                     // 7C82 mov dx,[bp-2]
    0xBB, 0x00, 0x05,                     // 7C85 mov bx,0500h
    0xE8, 0x6C, 0x00,                     // 7C88 call 7CF7         ; read_sector
    0x72, 0x53,                           // 7C8B jc 7CE0
    0x89, 0xDF,                           // 7C8D mov di,bx
    0xBE, Lo(FirstSystemFileOffset), Hi(FirstSystemFileOffset),  // 7C8F mov si,names
    0xB9, 0x0B, 0x00,                     // 7C92 mov cx,11
    0xF3, 0xA6,                           // 7C95 repe cmpsb
    0x75, 0x47,                           // 7C97 jne 7CE0
    0xBF, 0x20, 0x05,                     // 7C99 mov di,0520h      ; second entry
    0xB1, 0x0B,                           // 7C9C mov cl,11
    0xF3, 0xA6,                           // 7C9E repe cmpsb
    0x75, 0x3E,                           // 7CA0 jne 7CE0
    0xA1, 0x1A, 0x05,                     // 7CA2 mov ax,[051Ah]    ; first cluster
    0x48,                                 // 7CA5 dec ax
    0x48,                                 // 7CA6 dec ax
    0x8A, 0x5E, Bp(SectorsPerClusterOffset),  // 7CA7 mov bl,[bp+per_cluster]
    0x30, 0xFF,                           // 7CAA xor bh,bh
    0xF7, 0xE3,                           // 7CAC mul bx
    0x03, 0x46, 0xF8,                     // 7CAE add ax,[bp-8]
    0x13, 0x56, 0xFA,                     // 7CB1 adc dx,[bp-6]
    0xBB, 0x00, 0x07,                     // 7CB4 mov bx,0700h
    0xBE, 0x03, 0x00,                     // 7CB7 mov si,3
    0x52,                                 // 7CBA push dx
    0x50,                                 // 7CBB push ax
    0xE8, 0x38, 0x00,                     // 7CBC call 7CF7
    0x58,                                 // 7CBF pop ax
    0x5A,                                 // 7CC0 pop dx
    0x72, 0x1D,                           // 7CC1 jc 7CE0
    0x03, 0x5E, Bp(BytesPerSectorOffset), // 7CC3 add bx,[bp+bytes_per_sector]
    0x83, 0xC0, 0x01,                     // 7CC6 add ax,1
    0x83, 0xD2, 0x00,                     // 7CC9 adc dx,0
    0x4E,                                 // 7CCC dec si
    0x75, 0xEB,                           // 7CCD jnz 7CBA
    0x8A, 0x6E, Bp(MediaOffset),          // 7CCF mov ch,[bp+media]
    0x8A, 0x56, Bp(DriveNumberOffset),    // 7CD2 mov dl,[bp+drive]
    0x8B, 0x5E, 0xF8,                     // 7CD5 mov bx,[bp-8]
    0x8B, 0x46, 0xFA,                     // 7CD8 mov ax,[bp-6]
    0xEA, 0x00, 0x00, 0x70, 0x00,         // 7CDB jmp 0070:0000
    0xBE, Lo(NoSystemTextOffset), Hi(NoSystemTextOffset),  // 7CE0 mov si,NoSystemText
    0xAC,                                 // 7CE3 lodsb
    0x08, 0xC0,                           // 7CE4 or al,al
    0x74, 0x09,                           // 7CE6 jz 7CF1
    0xB4, 0x0E,                           // 7CE8 mov ah,0Eh
    0xBB, 0x07, 0x00,                     // 7CEA mov bx,7
    0xCD, 0x10,                           // 7CED int 10h
    0xEB, 0xF2,                           // 7CEF jmp 7CE3
    0x33, 0xC0,                           // 7CF1 xor ax,ax         ; wait for a key
    0xCD, 0x16,                           // 7CF3 int 16h
    0xCD, 0x19,                           // 7CF5 int 19h           ; and boot again
    // read_sector: the sector DX:AX of the disk to ES:BX; carry on failure.
    0xF7, 0x76, Bp(SectorsPerTrackOffset),  // 7CF7 div word [bp+per_track]
    0x42,                                 // 7CFA inc dx
    0x88, 0xD1,                           // 7CFB mov cl,dl         ; sector
    0x33, 0xD2,                           // 7CFD xor dx,dx
    0xF7, 0x76, Bp(HeadsOffset),          // 7CFF div word [bp+heads]
    0x88, 0xD6,                           // 7D02 mov dh,dl         ; head
    0x88, 0xC5,                           // 7D04 mov ch,al         ; cylinder
    0xD0, 0xCC,                           // 7D06 ror ah,1
    0xD0, 0xCC,                           // 7D08 ror ah,1
    0x08, 0xE1,                           // 7D0A or cl,ah
    0x8A, 0x56, Bp(DriveNumberOffset),    // 7D0C mov dl,[bp+drive]
    0xB8, 0x01, 0x02,                     // 7D0F mov ax,0201h
    0xCD, 0x13,                           // 7D12 int 13h
    0xC3,                                 // 7D14 ret
};

}  // namespace

Sector MakeFatBootSector(const FatBootParameters& p) {
  Sector sector{};
  PutByte(sector, JumpOffset, 0xEB);
  PutByte(sector, JumpOffset + 1, static_cast<uint8_t>(BootProgramOffset - 2));
  PutByte(sector, JumpOffset + 2, 0x90);
  PutPadded(sector, OemNameOffset, p.oem_name, 8);
  PutWord(sector, BytesPerSectorOffset, p.bytes_per_sector);
  PutByte(sector, SectorsPerClusterOffset, p.sectors_per_cluster);
  PutWord(sector, ReservedSectorsOffset, p.reserved_sectors);
  PutByte(sector, FatCountOffset, p.fat_count);
  PutWord(sector, RootEntriesOffset, p.root_entries);
  PutWord(sector, TotalSectorsOffset, p.total_sectors);
  PutByte(sector, MediaOffset, p.media);
  PutWord(sector, SectorsPerFatOffset, p.sectors_per_fat);
  PutWord(sector, SectorsPerTrackOffset, p.sectors_per_track);
  PutWord(sector, HeadsOffset, p.heads);
  PutDword(sector, HiddenSectorsOffset, p.hidden_sectors);
  PutDword(sector, LargeTotalOffset, p.large_total_sectors);
  PutByte(sector, DriveNumberOffset, p.drive_number);
  PutByte(sector, ReservedByteOffset, 0);
  PutByte(sector, ExtendedSignatureOffset, ExtendedBootSignature);
  PutDword(sector, VolumeSerialOffset, p.volume_serial);
  PutPadded(sector, VolumeLabelOffset, p.volume_label, 11);
  PutPadded(sector, FileSystemOffset, p.file_system, 8);
  PutBytes(sector, BootProgramOffset, BootCode);
  PutText(sector, NoSystemTextOffset, NoSystemText);
  PutPadded(sector, FirstSystemFileOffset, p.first_system_file, 11);
  PutPadded(sector, SecondSystemFileOffset, p.second_system_file, 11);
  PutWord(sector, SignatureOffset, 0xAA55);
  return sector;
}

}  // namespace zv::machine
