// Direct access to the colour text page at B800:0000: 25 rows of 80 cells,
// each a character byte followed by its attribute byte. Nothing here moves
// the cursor; writes are clipped at the edges of the page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lowlevel/platform.h"
#include "platform/toolkit/rect.h"

namespace zv::toolkit {

inline constexpr uint16_t VideoSegment = 0xB800;
inline constexpr uint8_t ShadowAttribute = 0x08;

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

// The cells of a rectangle exactly as video memory held them, row after row,
// character and attribute interleaved.
struct SavedArea {
  Rect area;  // already clipped to the page
  std::vector<uint8_t> bytes;
};

class Screen {
 public:
  explicit Screen(Platform& pc) : pc_(pc) {}

  // Text at (row, column) in `attribute`.
  void FastWrite(std::string_view text, int row, int column, uint8_t attribute);
  // Text at (row, column) keeping the attributes already there.
  void FastText(std::string_view text, int row, int column);
  // `count` attributes from (row, column), characters kept.
  void ChangeAttribute(int count, int row, int column, uint8_t attribute);

  Cell ReadCell(int row, int column) const;
  void WriteCell(int row, int column, Cell cell);
  std::string ReadText(int row, int column, int count) const;

  void Fill(const Rect& area, uint8_t character, uint8_t attribute);
  void FillAttribute(const Rect& area, uint8_t attribute);
  // Moves the rows of `area` up by `lines`, blanking the rows that come free.
  void ScrollUp(const Rect& area, int lines, uint8_t attribute);

  SavedArea Save(const Rect& area) const;
  void Restore(const SavedArea& saved);

 private:
  static FarAddress CellAddress(int row, int column);
  Platform& pc_;
};

}  // namespace zv::toolkit
