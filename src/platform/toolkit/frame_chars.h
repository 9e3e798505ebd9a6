// The six characters a frame is drawn with, in the order the program hands
// them over.
#pragma once

#include <cstdint>

namespace zv::toolkit {

struct FrameChars {
  uint8_t upper_left = 0xDA;
  uint8_t lower_left = 0xC0;
  uint8_t upper_right = 0xBF;
  uint8_t lower_right = 0xD9;
  uint8_t horizontal = 0xC4;
  uint8_t vertical = 0xB3;
  friend constexpr bool operator==(const FrameChars&, const FrameChars&) = default;
};

inline constexpr FrameChars SingleFrame{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};
inline constexpr FrameChars DoubleFrame{0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};

}  // namespace zv::toolkit
