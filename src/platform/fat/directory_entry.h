// One 32-byte directory slot, field by field, and the short names it holds.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace zv::fat {

// Eight name and three extension characters, blank-padded, no dot; a first
// byte of E5h stands as E5h here (the slot holds 05h for it).
using ShortName = std::array<char, 11>;

namespace slot {
inline constexpr uint32_t Bytes = 32;
inline constexpr uint32_t Name = 0x00;          // 11 bytes
inline constexpr uint32_t Attributes = 0x0B;
inline constexpr uint32_t CreateTenths = 0x0D;
inline constexpr uint32_t CreateTime = 0x0E;    // word
inline constexpr uint32_t CreateDate = 0x10;    // word
inline constexpr uint32_t AccessDate = 0x12;    // word
inline constexpr uint32_t ClusterHigh = 0x14;   // word, FAT32
inline constexpr uint32_t Time = 0x16;          // word: last written
inline constexpr uint32_t Date = 0x18;          // word
inline constexpr uint32_t ClusterLow = 0x1A;    // word
inline constexpr uint32_t Size = 0x1C;          // dword

inline constexpr uint8_t EndMark = 0x00;        // first byte: no used slot from here on
inline constexpr uint8_t Deleted = 0xE5;
inline constexpr uint8_t KanjiE5 = 0x05;        // first byte that stands for E5h
inline constexpr uint8_t LongNameAttributes = 0x0F;
}  // namespace slot

namespace attribute {
inline constexpr uint8_t ReadOnly = 0x01;
inline constexpr uint8_t Hidden = 0x02;
inline constexpr uint8_t System = 0x04;
inline constexpr uint8_t Volume = 0x08;
inline constexpr uint8_t Directory = 0x10;
inline constexpr uint8_t Archive = 0x20;
}  // namespace attribute

struct Entry {
  ShortName name{};
  uint8_t attributes = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t cluster = 0;  // the first cluster; 0 for an empty file
  uint32_t size = 0;
  // Where the slot is: its number in the directory, the volume sector
  // that holds it and its offset there.
  uint32_t slot = 0;
  uint64_t sector = 0;
  uint16_t offset = 0;
  bool removed = false;  // deleted or moved away during this mount

  bool IsDirectory() const { return (attributes & attribute::Directory) != 0; }
};

// What kind of slot `bytes` (32 of them) is.
enum class SlotKind { End, Free, LongName, VolumeLabel, Dot, Used };
SlotKind KindOfSlot(std::span<const uint8_t> bytes);

Entry DecodeSlot(std::span<const uint8_t> bytes, bool fat32);
// Writes the fields of `entry` into `bytes`, leaving the creation stamp,
// the access date and the reserved byte as they are.
void EncodeSlot(const Entry& entry, std::span<uint8_t> bytes, bool fat32);

// "NAME.EXT", or "NAME" without an extension.
std::string NameText(const ShortName& name);
// The blank-padded form of "NAME.EXT" as DOS cleaned it (no check here).
ShortName ShortNameOf(std::string_view text);

}  // namespace zv::fat
