// The keyless byte transform that keeps boot-sector images, the
// configuration's filler and the file table's records from showing in the
// clear on disk. Each byte is changed by itself, so a record scrambled field
// by field equals the record scrambled whole.
#pragma once

#include <cstdint>
#include <span>

namespace zv::run {

// Files written with one mask can be read back only with the same one:
// never change it.
inline constexpr uint8_t ScrambleMask = 0x6B;

// In place, the whole span; an empty span is left alone.
void Scramble(std::span<uint8_t> block);
void Unscramble(std::span<uint8_t> block);

}  // namespace zv::run
