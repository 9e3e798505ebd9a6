// The ways the program reads (and, twice, writes) a sector: a far call
// straight into the ROM disk service at BiosEntry, bypassing whatever hooks
// interrupt 13h, and the ordinary interrupt 13h through the whole chain.
// Failed reads are reported, never retried, and leave the buffer alone.
// (The third path, the IDE ports, is in ide_port_read.h.)
#pragma once

#include <cstdint>

#include "lowlevel/disk_part.h"

namespace zv::lowlevel {

// Where the BIOS moves a sector to and from: the program's buffers live in
// host memory, the BIOS sees this area of the program's data segment.
inline constexpr uint16_t DiskTransferOffset = 0xE000;

// The status word a call gets while no BIOS entry is known: "bad command"
// in AH, nothing transferred.
inline constexpr uint16_t NoBiosEntryStatus = 0x0100;

// Enters BiosEntry as an interrupt handler (flags pushed, far call) with
// AX, CX, DX as given and ES:BX at the transfer area. LastBiosResult is 0
// after success and the returned AX after a failure (carry set).
bool CallBiosDisk(DiskPart& program, uint16_t ax, uint16_t cx, uint16_t dx, SectorBuffer& buffer);

// Int 13h AH=02h with the cylinder packed into CH and the top of CL as the
// BIOS wants it; 0 or the BIOS status.
uint8_t ReadSectorsInt13(DiskPart& program, uint16_t drive, uint16_t cylinder, uint16_t head, uint16_t sector,
                         uint16_t count, SectorBuffer& buffer);

// Int 13h AH=08h on the first hard disk: the number of hard disks the BIOS
// reports, 0 when it fails.
uint8_t CountHardDisks(DiskPart& program);

// The snapshot's copies, one operation a buffer. The master boot record is
// cylinder 0, head 0, sector 1 of drive 80h; the boot record is always
// taken from head 1 of the same cylinder, whatever the partition table
// says. "Int25" is only the copy's name: it is a second, later direct BIOS
// read, never the DOS absolute-read interrupt.
bool ReadMbrBios(DiskPart& program);
bool ReadMbrInt13(DiskPart& program);
bool ReadMbrInt25(DiskPart& program);
bool ReadBootBios(DiskPart& program);
bool ReadBootInt13(DiskPart& program);

// The boot sector of a diskette drive (0 is A:) into FloppyBoot, and a
// standard boot sector written over it (the cure's): the only sector the
// program ever writes to a diskette. Both go through the direct BIOS path.
bool ReadFloppyBoot(DiskPart& program, uint8_t drive);
bool WriteFloppyBoot(DiskPart& program, uint8_t drive, SectorBuffer image);

}  // namespace zv::lowlevel
