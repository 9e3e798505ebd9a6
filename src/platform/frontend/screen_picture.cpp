#include "platform/frontend/screen_picture.h"

#include <png.h>

#include <array>
#include <stdexcept>
#include <string>

#include "platform/frontend/screen_text.h"

namespace zv::frontend {
namespace {

// In the order of the attribute's colour numbers: blue is bit 0, green bit
// 1, red bit 2, bit 3 bright. Colour 6 breaks the pattern on purpose: half
// green makes it brown, where the bits alone would give dark yellow.
constexpr std::array<uint32_t, 16> TextPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

uint32_t TextColour(uint8_t index) { return TextPalette[index & 0x0F]; }

// The last two of the cell's 16 pixel rows.
constexpr int CursorFirstRow = 14;

// A view shorter than a full page or a full font (a test's, or a broken
// one) reads as blank cells in 07h and empty glyph rows, not past its end.
uint8_t CellByte(const pc::ScreenView& screen, int row, int column, int byte) {
  const size_t at = static_cast<size_t>((row * ScreenColumns + column) * 2 + byte);
  if (at < screen.cells.size()) return screen.cells[at];
  return byte == 0 ? 0x20 : 0x07;
}

uint8_t GlyphRow(const pc::ScreenView& screen, uint8_t character, int line) {
  const size_t at = static_cast<size_t>(character) * GlyphHeight + static_cast<size_t>(line);
  return at < screen.font.size() ? screen.font[at] : 0;
}

void PutPixel(ScreenPicture& picture, int x, int y, uint32_t colour) {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3;
  picture.rgb[at] = static_cast<uint8_t>(colour >> 16);
  picture.rgb[at + 1] = static_cast<uint8_t>(colour >> 8);
  picture.rgb[at + 2] = static_cast<uint8_t>(colour);
}

bool CursorCovers(const pc::ScreenView& screen, int row, int column, int line) {
  return screen.cursor_visible && screen.cursor_row == row && screen.cursor_column == column &&
         line >= CursorFirstRow;
}

void DrawCell(ScreenPicture& picture, const pc::ScreenView& screen, int row, int column) {
  const uint8_t character = CellByte(screen, row, column, 0);
  const uint8_t attribute = CellByte(screen, row, column, 1);
  const uint32_t foreground = TextColour(attribute & 0x0F);
  // Bit 7 is blink, not a bright background.
  const uint32_t background = TextColour((attribute >> 4) & 0x07);
  for (int line = 0; line < GlyphHeight; ++line) {
    const uint8_t bits = CursorCovers(screen, row, column, line) ? 0xFF : GlyphRow(screen, character, line);
    for (int dot = 0; dot < GlyphWidth; ++dot) {
      // Bit 7 is the leftmost dot. The ninth dot column of a real VGA is
      // left out: a cell is eight pixels wide.
      const bool lit = (bits >> (7 - dot)) & 1;
      PutPixel(picture, column * GlyphWidth + dot, row * GlyphHeight + line, lit ? foreground : background);
    }
  }
}

}  // namespace

ScreenPicture RenderScreen(const pc::ScreenView& screen) {
  ScreenPicture picture;
  picture.rgb.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) DrawCell(picture, screen, row, column);
  }
  return picture;
}

void WritePng(const std::filesystem::path& path, const ScreenPicture& picture) {
  // libpng's simplified interface opens, writes and closes the file itself
  // and reports a failure in `message` rather than by longjmp, which would
  // skip our destructors.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  if (picture.rgb.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3) {
    throw std::runtime_error("cannot write the screen picture " + path.string() + ": wrong pixel count");
  }
  const int written = png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr);
  if (!written) {
    const std::string why = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot write the screen picture " + path.string() + ": " + why);
  }
}

}  // namespace zv::frontend
