/*
 * Serves int 10h text calls by working directly on guest memory: cursor, page and mode live in the
 * BIOS data area and the characters in the text buffer, so the object itself holds no screen
 * state. Int10 branches on AH, and the helpers reach characters through Cell, which looks up the
 * active page on each call. Font loads and text mode sets go on to the Vga, and the bell character
 * to a callback.
 */
#include "platform/pc/bios_video.h"

#include <algorithm>
#include <vector>

#include "platform/pc/bios_data_area.h"

namespace zv::pc {
namespace {

constexpr uint32_t PageBytes = 0x1000;
constexpr uint32_t TextBufferBytes = 0x8000;  // eight pages
constexpr uint8_t HiddenCursor = 0x20;        // start-line bit that switches the cursor off

}  // namespace

BiosVideo::BiosVideo(Memory& memory, Vga& vga, std::function<void()> bell)
    : memory_(memory), vga_(vga), bell_(std::move(bell)) {}

// The mask keeps the page within 0-7 whatever the byte in the data area holds.
uint8_t BiosVideo::Page() const { return memory_.Read(bda::At(bda::ActivePage)) & 7; }

void BiosVideo::CursorAt(uint8_t page, int& column, int& row) const {
  column = memory_.Read(bda::At(bda::CursorPositions) + 2u * (page & 7));
  row = memory_.Read(bda::At(bda::CursorPositions) + 2u * (page & 7) + 1);
}

void BiosVideo::PlaceCursor(uint8_t page, int column, int row) {
  memory_.Write(bda::At(bda::CursorPositions) + 2u * (page & 7), static_cast<uint8_t>(column));
  memory_.Write(bda::At(bda::CursorPositions) + 2u * (page & 7) + 1, static_cast<uint8_t>(row));
}

uint32_t BiosVideo::Cell(int column, int row) const {
  // Each cell is a character byte and then an attribute byte. With 80 columns, column 5 of row 2
  // lies (2 * 80 + 5) * 2 = 330 bytes into its page.
  return TextPageStart + uint32_t{Page()} * PageBytes + static_cast<uint32_t>((row * TextColumns + column) * 2);
}

void BiosVideo::SetMode(uint8_t mode) {
  // Bit 7 asks to keep the picture. In modes 0-3 it only skips the clearing at the end; cursors,
  // page and font are reset all the same.
  const bool keep_memory = mode & 0x80;
  mode &= 0x7F;
  memory_.Write(bda::At(bda::VideoMode), mode);
  if (mode > 3) return;  // graphics and monochrome modes: only remembered
  memory_.WriteWord(bda::At(bda::VideoColumns), mode < 2 ? 40 : 80);
  memory_.WriteWord(bda::At(bda::VideoPageSize), PageBytes);
  memory_.WriteWord(bda::At(bda::VideoPageStart), 0);
  for (uint8_t page = 0; page < 8; ++page) PlaceCursor(page, 0, 0);
  memory_.Write(bda::At(bda::CursorEndLine), 0x07);
  memory_.Write(bda::At(bda::CursorStartLine), 0x06);
  memory_.Write(bda::At(bda::ActivePage), 0);
  memory_.Write(bda::At(bda::VideoRows), TextRows - 1);
  memory_.WriteWord(bda::At(bda::CharacterHeight), 16);
  // A mode set programs the adapter afresh, its own font included.
  vga_.ResetTextMode();
  if (keep_memory) return;
  std::vector<uint8_t> blank(TextBufferBytes);
  for (size_t i = 0; i < blank.size(); i += 2) {
    blank[i] = 0x20;
    blank[i + 1] = 0x07;
  }
  memory_.WriteBlock(TextPageStart, blank);
}

void BiosVideo::Scroll(int lines, uint8_t attribute, int top, int left, int bottom, int right, bool up) {
  bottom = std::min(bottom, TextRows - 1);
  right = std::min(right, TextColumns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // Zero lines, or more than the window holds, blank the whole window, because each source row
  // then falls outside it.
  if (lines == 0 || lines > height) lines = height;
  for (int i = 0; i < height; ++i) {
    // The order of rows makes sure each is read before it is overwritten. Scrolling rows 0-24 up
    // by one copies row 1 to row 0 first, and row 24, whose source would be 25, is blanked.
    const int row = up ? top + i : bottom - i;
    const int source = up ? row + lines : row - lines;
    for (int column = left; column <= right; ++column) {
      const uint32_t to = Cell(column, row);
      if (source >= top && source <= bottom) {
        const uint32_t from = Cell(column, source);
        memory_.Write(to, memory_.Read(from));
        memory_.Write(to + 1, memory_.Read(from + 1));
      } else {
        memory_.Write(to, 0x20);
        memory_.Write(to + 1, attribute);
      }
    }
  }
}

void BiosVideo::Teletype(uint8_t character) {
  const uint8_t page = Page();
  int column = 0, row = 0;
  CursorAt(page, column, row);
  switch (character) {
    // The bell returns at once, since it neither prints nor moves the cursor.
    case 0x07: bell_(); return;
    case 0x08: column = std::max(column - 1, 0); break;
    case 0x0A: ++row; break;
    case 0x0D: column = 0; break;
    default:
      // Only the character byte is written; the cell keeps the colour it had.
      memory_.Write(Cell(column, row), character);
      if (++column >= TextColumns) {
        column = 0;
        ++row;
      }
      break;
  }
  // A line feed on the last row gets here as well as a character that fills that row's last
  // column.
  if (row >= TextRows) {
    // The new line takes the colour of the text it scrolls up.
    const uint8_t attribute = memory_.Read(Cell(column, TextRows - 1) + 1);
    Scroll(1, attribute, 0, 0, TextRows - 1, TextColumns - 1, true);
    row = TextRows - 1;
  }
  PlaceCursor(page, column, row);
}

void BiosVideo::CharacterGenerator(Registers& regs) {
  switch (regs.al()) {
    case 0x00:  // load user glyphs: ES:BP table, CX count, DX first, BL block, BH bytes each
    case 0x10: {
      // CX glyphs of BH bytes each: 256 glyphs of 16 bytes make a table of 4096.
      const size_t bytes = size_t{regs.cx} * regs.bh();
      std::vector<uint8_t> table(bytes);
      memory_.ReadBlock(Wrap((uint32_t{regs.es} << 4) + regs.bp), table);
      vga_.LoadGlyphs(table, regs.dx, regs.cx, regs.bh(), regs.bl());
      return;
    }
    case 0x04:  // the adapter's own 8 x 16 set
    case 0x14:
      vga_.LoadBuiltInFont(regs.bl());
      return;
    case 0x30:  // font information: 16 scan lines, 25 rows
      regs.cx = 16;
      regs.set_dl(TextRows - 1);
      return;
    default:
      return;
  }
}

void BiosVideo::Int10(Registers& regs) {
  switch (regs.ah()) {
    case 0x00:
      SetMode(regs.al());
      return;
    case 0x01:
      memory_.Write(bda::At(bda::CursorStartLine), regs.ch());
      memory_.Write(bda::At(bda::CursorEndLine), regs.cl());
      return;
    case 0x02:
      PlaceCursor(regs.bh(), regs.dl(), regs.dh());
      return;
    case 0x03: {
      int column = 0, row = 0;
      CursorAt(regs.bh(), column, row);
      regs.set_dl(static_cast<uint8_t>(column));
      regs.set_dh(static_cast<uint8_t>(row));
      regs.set_ch(memory_.Read(bda::At(bda::CursorStartLine)));
      regs.set_cl(memory_.Read(bda::At(bda::CursorEndLine)));
      return;
    }
    case 0x05:
      // Page() reads this byte, so Cell and Teletype use the new page from the next call on.
      memory_.Write(bda::At(bda::ActivePage), regs.al() & 7);
      return;
    case 0x06:
    case 0x07:
      // CH and CL give the top left corner, DH and DL the bottom right, both inclusive; BH colours
      // the blanked cells.
      Scroll(regs.al(), regs.bh(), regs.ch(), regs.cl(), regs.dh(), regs.dl(), regs.ah() == 0x06);
      return;
    case 0x08: {
      int column = 0, row = 0;
      CursorAt(Page(), column, row);
      regs.set_al(memory_.Read(Cell(column, row)));
      regs.set_ah(memory_.Read(Cell(column, row) + 1));
      return;
    }
    case 0x09:
    case 0x0A: {
      int column = 0, row = 0;
      CursorAt(Page(), column, row);
      for (uint32_t i = 0; i < regs.cx; ++i) {
        // The run carries on into the next row and stops at the end of the screen; the cursor
        // stays put. With 80 columns, column 78 of row 3 is cell 318, so five characters fill
        // 318-322, the last three in row 4.
        const int at = row * TextColumns + column + static_cast<int>(i);
        if (at >= TextColumns * TextRows) break;
        memory_.Write(Cell(at % TextColumns, at / TextColumns), regs.al());
        // 0Ah differs from 09h only in leaving the attributes as they were.
        if (regs.ah() == 0x09) memory_.Write(Cell(at % TextColumns, at / TextColumns) + 1, regs.bl());
      }
      return;
    }
    case 0x0E:
      Teletype(regs.al());
      return;
    case 0x0F:
      regs.set_al(memory_.Read(bda::At(bda::VideoMode)));
      regs.set_ah(static_cast<uint8_t>(memory_.ReadWord(bda::At(bda::VideoColumns))));
      regs.set_bh(Page());
      return;
    case 0x11:
      CharacterGenerator(regs);
      return;
    case 0x12:
      if (regs.bl() == 0x10) {  // EGA/VGA information: colour, 256 KiB
        regs.bx = 0x0003;
        regs.cx = 0x0009;
      }
      return;
    case 0x1A:
      if (regs.al() == 0x00) {  // display combination: VGA with colour display
        // AL = 1Ah tells the caller that the function is supported.
        regs.set_al(0x1A);
        regs.bx = 0x0008;
      }
      return;
    default:
      return;
  }
}


}  // namespace zv::pc
