// The BIOS data area at 0040:0000 as the services below keep it. Offsets are
// from 00400h; multi-byte fields are little-endian.
#pragma once

#include <cstdint>

#include "platform/pc/memory.h"

namespace zv::pc {

namespace bda {
inline constexpr uint32_t Base = 0x400;
inline constexpr uint32_t Equipment = 0x10;        // word: installed hardware (int 11h)
inline constexpr uint32_t MemorySizeKb = 0x13;     // word: base memory in KiB (int 12h)
inline constexpr uint32_t KeyboardFlags = 0x17;    // byte: shift states
inline constexpr uint32_t KeyboardHead = 0x1A;     // word: offset of the next key
inline constexpr uint32_t KeyboardTail = 0x1C;     // word: offset past the last key
inline constexpr uint32_t KeyboardBuffer = 0x1E;   // 32 bytes
inline constexpr uint32_t DisketteStatus = 0x41;   // byte: last int 13h status, drives below 80h
inline constexpr uint32_t VideoMode = 0x49;        // byte
inline constexpr uint32_t VideoColumns = 0x4A;     // word
inline constexpr uint32_t VideoPageSize = 0x4C;    // word: bytes a page
inline constexpr uint32_t VideoPageStart = 0x4E;   // word
inline constexpr uint32_t CursorPositions = 0x50;  // 8 x (column, row), one pair a page
inline constexpr uint32_t CursorEndLine = 0x60;    // byte
inline constexpr uint32_t CursorStartLine = 0x61;  // byte: bit 5 hides the cursor
inline constexpr uint32_t ActivePage = 0x62;       // byte
inline constexpr uint32_t CrtcPort = 0x63;         // word: 3D4h for colour
inline constexpr uint32_t TimerTicks = 0x6C;       // dword: ticks since midnight
inline constexpr uint32_t TimerOverflow = 0x70;    // byte: midnight passed
inline constexpr uint32_t HardDiskStatus = 0x74;   // byte: last int 13h status, drives from 80h
inline constexpr uint32_t HardDiskCount = 0x75;    // byte
inline constexpr uint32_t VideoRows = 0x84;        // byte: rows - 1
inline constexpr uint32_t CharacterHeight = 0x85;  // word: scan lines a character

inline constexpr uint32_t At(uint32_t field) { return Base + field; }
}  // namespace bda

struct BiosDataSettings {
  uint16_t base_memory_kb = 640;
  uint8_t hard_disks = 1;
  uint8_t diskette_drives = 1;
};

// What the BIOS leaves in its data area after the power-on self test.
void InitBiosDataArea(Memory& memory, const BiosDataSettings& settings);

}  // namespace zv::pc
