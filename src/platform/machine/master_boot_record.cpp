// Our master boot record. The BIOS loads it at 0000:7C00; it moves itself to
// 0000:0600 so that the active partition's boot record can be read to
// 7C00, checks that exactly one entry is active, reads that entry's first
// sector with five tries and jumps to it with DS:SI at the entry, as every
// DOS boot record expects.
#include <array>
#include <string_view>

#include "platform/machine/boot_sectors.h"

namespace zv::machine {
namespace {

// Where the loader runs after moving itself.
constexpr uint16_t RelocatedAt = 0x0600;

constexpr std::size_t BootCodeOffset = 0x000;
constexpr std::size_t CodeSize = 0x08A;
constexpr std::size_t PartitionTableOffset = 0x1BE;
constexpr std::size_t SignatureOffset = 0x1FE;

// Partition entry fields.
constexpr std::size_t EntryBootFlag = 0;
constexpr std::size_t EntryFirstChs = 1;
constexpr std::size_t EntryType = 4;
constexpr std::size_t EntryLastChs = 5;
constexpr std::size_t EntryFirstLba = 8;
constexpr std::size_t EntrySectorCount = 12;

constexpr std::string_view BadTableText = "Partition table damaged";
constexpr std::string_view ReadErrorText = "Cannot read the operating system";
constexpr std::string_view NoSystemText = "No operating system found";
constexpr std::size_t BadTableTextOffset = CodeSize;
constexpr std::size_t ReadErrorTextOffset = BadTableTextOffset + BadTableText.size() + 1;
constexpr std::size_t NoSystemTextOffset = ReadErrorTextOffset + ReadErrorText.size() + 1;
static_assert(NoSystemTextOffset + NoSystemText.size() + 1 <= PartitionTableOffset);

constexpr uint8_t Lo(std::size_t offset) { return LowByte(static_cast<uint16_t>(RelocatedAt + offset)); }
constexpr uint8_t Hi(std::size_t offset) { return HighByte(static_cast<uint16_t>(RelocatedAt + offset)); }

// Addresses in the comments are those after the move.
constexpr std::array<uint8_t, CodeSize> BootCode{
    0xFA,                          // 0600 cli
    0x33, 0xC0,                    // 0601 xor ax,ax
    0x8E, 0xD0,                    // 0603 mov ss,ax
    0xBC, 0x00, 0x7C,              // 0605 mov sp,7C00h
    0x8B, 0xF4,                    // 0608 mov si,sp          ; move 7C00 ...
    0x50,                          // 060A push ax
    0x07,                          // 060B pop es
    0x50,                          // 060C push ax
    0x1F,                          // 060D pop ds
    0xFB,                          // 060E sti
    0xFC,                          // 060F cld
    0xBF, Lo(0), Hi(0),            // 0610 mov di,0600h       ; ... to 0600
    0xB9, 0x00, 0x01,              // 0613 mov cx,100h
    0xF3, 0xA5,                    // 0616 rep movsw
    0xEA, Lo(0x1D), Hi(0x1D), 0x00, 0x00,  // 0618 jmp 0000:061D
    0xBE, Lo(PartitionTableOffset), Hi(PartitionTableOffset),  // 061D mov si,07BEh
    0xB3, 0x04,                    // 0620 mov bl,4
    0x80, 0x3C, 0x80,              // 0622 cmp byte [si],80h  ; find the active entry
    0x74, 0x0E,                    // 0625 je 0635
    0x80, 0x3C, 0x00,              // 0627 cmp byte [si],0
    0x75, 0x17,                    // 062A jne 0643           ; neither 0 nor 80h
    0x83, 0xC6, 0x10,              // 062C add si,16
    0xFE, 0xCB,                    // 062F dec bl
    0x75, 0xEF,                    // 0631 jnz 0622
    0xCD, 0x18,                    // 0633 int 18h            ; nothing to boot here
    0x89, 0xF5,                    // 0635 mov bp,si
    0x83, 0xC6, 0x10,              // 0637 add si,16          ; the rest must be inactive
    0xFE, 0xCB,                    // 063A dec bl
    0x74, 0x0A,                    // 063C jz 0648
    0x80, 0x3C, 0x00,              // 063E cmp byte [si],0
    0x74, 0xF4,                    // 0641 je 0637
    0xBE, Lo(BadTableTextOffset), Hi(BadTableTextOffset),  // 0643 mov si,BadTableText
    0xEB, 0x31,                    // 0646 jmp 0679
    0xBF, 0x05, 0x00,              // 0648 mov di,5           ; tries
    0x8B, 0x56, 0x00,              // 064B mov dx,[bp+0]      ; DL = 80h, DH = head
    0x8B, 0x4E, 0x02,              // 064E mov cx,[bp+2]      ; sector, cylinder
    0xBB, 0x00, 0x7C,              // 0651 mov bx,7C00h
    0xB8, 0x01, 0x02,              // 0654 mov ax,0201h
    0xCD, 0x13,                    // 0657 int 13h
    0x73, 0x0C,                    // 0659 jnc 0667
    0x33, 0xC0,                    // 065B xor ax,ax          ; reset, try again
    0xCD, 0x13,                    // 065D int 13h
    0x4F,                          // 065F dec di
    0x75, 0xE9,                    // 0660 jnz 064B
    0xBE, Lo(ReadErrorTextOffset), Hi(ReadErrorTextOffset),  // 0662 mov si,ReadErrorText
    0xEB, 0x12,                    // 0665 jmp 0679
    0xBE, Lo(NoSystemTextOffset), Hi(NoSystemTextOffset),  // 0667 mov si,NoSystemText
    0x81, 0x3E, 0xFE, 0x7D, 0x55, 0xAA,  // 066A cmp word [7DFEh],0AA55h
    0x75, 0x07,                    // 0670 jne 0679
    0x89, 0xEE,                    // 0672 mov si,bp          ; DS:SI = the entry
    0xEA, 0x00, 0x7C, 0x00, 0x00,  // 0674 jmp 0000:7C00
    0xAC,                          // 0679 lodsb              ; show the text, stop
    0x3C, 0x00,                    // 067A cmp al,0
    0x74, 0x09,                    // 067C je 0687
    0xBB, 0x07, 0x00,              // 067E mov bx,7
    0xB4, 0x0E,                    // 0681 mov ah,0Eh
    0xCD, 0x10,                    // 0683 int 10h
    0xEB, 0xF2,                    // 0685 jmp 0679
    0xF4,                          // 0687 hlt
    0xEB, 0xFD,                    // 0688 jmp 0687
};

void PutEntry(Sector& sector, std::size_t offset, const DiskGeometry& geometry,
              const PartitionEntry& partition) {
  const PackedChs first = PackChs(geometry, partition.first_lba);
  const PackedChs last = PackChs(geometry, partition.first_lba + partition.sector_count - 1);
  PutByte(sector, offset + EntryBootFlag, partition.active ? 0x80 : 0x00);
  PutByte(sector, offset + EntryFirstChs, first.head);
  PutByte(sector, offset + EntryFirstChs + 1, first.sector_and_cylinder_high);
  PutByte(sector, offset + EntryFirstChs + 2, first.cylinder_low);
  PutByte(sector, offset + EntryType, partition.type);
  PutByte(sector, offset + EntryLastChs, last.head);
  PutByte(sector, offset + EntryLastChs + 1, last.sector_and_cylinder_high);
  PutByte(sector, offset + EntryLastChs + 2, last.cylinder_low);
  PutDword(sector, offset + EntryFirstLba, partition.first_lba);
  PutDword(sector, offset + EntrySectorCount, partition.sector_count);
}

}  // namespace

PackedChs PackChs(const DiskGeometry& geometry, uint32_t lba) {
  const uint32_t per_cylinder = uint32_t{geometry.heads} * geometry.sectors_per_track;
  uint32_t cylinder = lba / per_cylinder;
  uint32_t head = lba % per_cylinder / geometry.sectors_per_track;
  uint32_t sector = lba % geometry.sectors_per_track + 1;
  if (cylinder > 1023) {
    cylinder = 1023;
    head = geometry.heads - 1u;
    sector = geometry.sectors_per_track;
  }
  return {static_cast<uint8_t>(head), static_cast<uint8_t>(sector | ((cylinder >> 2) & 0xC0)),
          static_cast<uint8_t>(cylinder)};
}

Sector MakeMasterBootRecord(const DiskGeometry& geometry, const PartitionEntry& partition) {
  Sector sector{};
  PutBytes(sector, BootCodeOffset, BootCode);
  PutText(sector, BadTableTextOffset, BadTableText);
  PutText(sector, ReadErrorTextOffset, ReadErrorText);
  PutText(sector, NoSystemTextOffset, NoSystemText);
  PutEntry(sector, PartitionTableOffset, geometry, partition);  // the other three stay empty
  PutWord(sector, SignatureOffset, 0xAA55);
  return sector;
}

}  // namespace zv::machine
