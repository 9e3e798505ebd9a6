// The video BIOS, int 10h, for the 80 x 25 colour text mode: mode set and
// query, cursor position and shape (kept in the BIOS data area, as the
// BIOS does), scrolling, character output and the character generator
// functions of AH=11h.
#pragma once

#include <cstdint>
#include <functional>

#include "lowlevel/platform.h"
#include "platform/pc/memory.h"
#include "platform/pc/vga.h"

namespace zv::pc {

inline constexpr int TextColumns = 80;
inline constexpr int TextRows = 25;

class BiosVideo {
 public:
  // `bell` sounds the short beep of a teletype BEL (07h).
  BiosVideo(Memory& memory, Vga& vga, std::function<void()> bell);

  void Int10(Registers& regs);
  void SetMode(uint8_t mode);

 private:
  uint8_t Page() const;
  void CursorAt(uint8_t page, int& column, int& row) const;
  void PlaceCursor(uint8_t page, int column, int row);
  uint32_t Cell(int column, int row) const;
  void Scroll(int lines, uint8_t attribute, int top, int left, int bottom, int right, bool up);
  void Teletype(uint8_t character);
  void CharacterGenerator(Registers& regs);

  Memory& memory_;
  Vga& vga_;
  std::function<void()> bell_;
};

}  // namespace zv::pc
