// The text screen as the monitor would show it: every cell drawn pixel for
// pixel from the font the adapter holds at that moment, 8 x 16 pixels a
// cell, 640 x 400 in all, and written as a PNG for screen dumps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/pc/console.h"

namespace zv::frontend {

inline constexpr int GlyphWidth = 8;
inline constexpr int GlyphHeight = 16;
inline constexpr int PictureWidth = 80 * GlyphWidth;
inline constexpr int PictureHeight = 25 * GlyphHeight;

// 8-bit RGB, rows top to bottom, three bytes a pixel.
struct ScreenPicture {
  int width = PictureWidth;
  int height = PictureHeight;
  std::vector<uint8_t> rgb;
};

// Blinking cells are drawn in their visible phase: the glyph in its
// foreground. A visible cursor is an underline, the cell's two bottom pixel
// rows in the cell's foreground, as it looks at the moment it is lit.
ScreenPicture RenderScreen(const pc::ScreenView& screen);

// Throws std::runtime_error naming the file when it cannot be written.
void WritePng(const std::filesystem::path& path, const ScreenPicture& picture);

}  // namespace zv::frontend
