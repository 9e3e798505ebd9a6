// Where the machine's built-in services live. Every vector of the table
// starts out pointing at one of these addresses, and the processor finds a
// service by the exact far address it is entered at, so these are the
// identities of the BIOS, DOS and mouse driver code.
#pragma once

#include <cstdint>

#include "lowlevel/platform.h"

namespace zv::pc {

// The BIOS entry points sit where PC-compatible ROMs have kept them since
// the PC/AT, so a vector that a program prints looks familiar. The disk
// service is not among them: its entry is [bios] entry of machine.toml.
inline constexpr uint16_t BiosSegment = 0xF000;
inline constexpr FarAddress VideoService{BiosSegment, 0xF065};      // int 10h
inline constexpr FarAddress EquipmentService{BiosSegment, 0xF84D};  // int 11h
inline constexpr FarAddress MemorySizeService{BiosSegment, 0xF841}; // int 12h
inline constexpr FarAddress SystemService{BiosSegment, 0xF859};     // int 15h
inline constexpr FarAddress KeyboardService{BiosSegment, 0xE82E};   // int 16h
inline constexpr FarAddress TimeService{BiosSegment, 0xFE6E};       // int 1Ah
inline constexpr FarAddress TimerTick{BiosSegment, 0xFEA5};         // int 08h
inline constexpr FarAddress KeyboardIrq{BiosSegment, 0xE987};       // int 09h
inline constexpr FarAddress Bootstrap{BiosSegment, 0xE6F2};         // int 19h
inline constexpr FarAddress RomBasic{0xF600, 0x0000};               // int 18h: no system to boot
// A lone IRET: every vector nobody serves points here, int 1 included, so a
// single-step trap that the program has not claimed costs nothing.
inline constexpr FarAddress DummyIret{BiosSegment, 0xFF53};
// The diskette parameter table that int 13h AH=08h hands out in ES:DI.
inline constexpr FarAddress DisketteParameters{BiosSegment, 0xEFC7};

// DOS's resident code, at 0070h where DOS's I/O system lives, below the
// data DOS keeps from 0080:0000 on. Vectors 20h-2Fh point at
// 0070:0040 + 4 * (n - 20h); int 20h, int 21h and int 2Fh do something,
// the others return at once.
inline constexpr uint16_t DosSegment = 0x0070;
inline constexpr FarAddress DosVector(uint8_t vector) {
  return {DosSegment, static_cast<uint16_t>(0x0040 + 4 * (vector - 0x20))};
}
// The mouse driver, loaded low like DOS's own drivers.
inline constexpr FarAddress MouseService{DosSegment, 0x00C0};  // int 33h

// The program's code segment starts right after its PSP; handlers that the
// program installs get addresses there, from offset 0100h in steps of 10h.
// A program-level INT returns to offset 0000h of the same segment.
inline constexpr uint16_t ProgramCodeSegment(uint16_t psp_segment) {
  return static_cast<uint16_t>(psp_segment + 0x10);
}
inline constexpr uint16_t FirstHandlerOffset = 0x0100;
inline constexpr uint16_t HandlerSpacing = 0x0010;

}  // namespace zv::pc
