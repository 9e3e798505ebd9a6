// The sixteen text colours by their names, as the text-colour calls take
// them: a foreground is any of them, a background one of the first eight.
// Blink added to a foreground makes the character blink.
#pragma once

#include <cstdint>

namespace zv::toolkit {

inline constexpr uint8_t Black = 0;
inline constexpr uint8_t Blue = 1;
inline constexpr uint8_t Green = 2;
inline constexpr uint8_t Cyan = 3;
inline constexpr uint8_t Red = 4;
inline constexpr uint8_t Magenta = 5;
inline constexpr uint8_t Brown = 6;
inline constexpr uint8_t LightGrey = 7;
inline constexpr uint8_t DarkGrey = 8;
inline constexpr uint8_t LightBlue = 9;
inline constexpr uint8_t LightGreen = 10;
inline constexpr uint8_t LightCyan = 11;
inline constexpr uint8_t LightRed = 12;
inline constexpr uint8_t LightMagenta = 13;
inline constexpr uint8_t Yellow = 14;
inline constexpr uint8_t White = 15;
inline constexpr uint8_t Blink = 0x80;

}  // namespace zv::toolkit
