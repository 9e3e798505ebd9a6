#include "platform/frontend/screen_text.h"

#include "platform/charset/cp866.h"
#include "platform/charset/utf8.h"

namespace zv::frontend {

// A view shorter than a full page (a test's, or a broken one) reads as
// blank cells in attribute 07h rather than past its end.
uint8_t ScreenCell(const pc::ScreenView& screen, int row, int column, int byte) {
  const size_t at = static_cast<size_t>((row * ScreenColumns + column) * 2 + byte);
  if (at < screen.cells.size()) return screen.cells[at];
  return byte == 0 ? 0x20 : 0x07;
}

std::string ScreenRowText(const pc::ScreenView& screen, int row, int first, int last) {
  while (first < last && ScreenCell(screen, row, first, 0) == ' ') ++first;
  while (last > first && ScreenCell(screen, row, last - 1, 0) == ' ') --last;
  std::string text;
  for (int column = first; column < last; ++column) {
    charset::AppendUtf8(text, charset::Cp866ToUnicode(ScreenCell(screen, row, column, 0)));
  }
  return text;
}

bool ScreenRowHas(const pc::ScreenView& screen, int row_index, std::string_view words) {
  if (screen.cells.size() < static_cast<size_t>(ScreenColumns * ScreenRows * 2)) return false;
  const uint8_t* row = screen.cells.data() + row_index * ScreenColumns * 2;
  for (size_t column = 0; column + words.size() <= ScreenColumns; ++column) {
    size_t i = 0;
    while (i < words.size() && row[(column + i) * 2] == static_cast<uint8_t>(words[i])) ++i;
    if (i == words.size()) return true;
  }
  return false;
}

namespace {

uint8_t Cell(const pc::ScreenView& screen, int row, int column, int byte) { return ScreenCell(screen, row, column, byte); }

std::string RowText(const pc::ScreenView& screen, int row) {
  std::string line;
  for (int column = 0; column < ScreenColumns; ++column) {
    charset::AppendUtf8(line, charset::Cp866ToUnicode(Cell(screen, row, column, 0)));
  }
  return line;
}

}  // namespace

std::string ScreenText(const pc::ScreenView& screen) {
  std::string text;
  for (int row = 0; row < ScreenRows; ++row) {
    text += RowText(screen, row);
    text += '\n';
  }
  return text;
}

std::string ScreenAttributes(const pc::ScreenView& screen) {
  constexpr char Hex[] = "0123456789ABCDEF";
  std::string text;
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      const uint8_t attribute = Cell(screen, row, column, 1);
      text += Hex[attribute >> 4];
      text += Hex[attribute & 0x0F];
    }
    text += '\n';
  }
  return text;
}

std::vector<std::string> NonBlankRows(const pc::ScreenView& screen) {
  std::vector<std::string> rows;
  for (int row = 0; row < ScreenRows; ++row) {
    std::string line = RowText(screen, row);
    // 00h, 20h and FFh all show as blanks; only the ASCII blank survives
    // the code page, the no-break space is cut by its UTF-8 bytes.
    while (true) {
      if (!line.empty() && line.back() == ' ') {
        line.pop_back();
      } else if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\xC2\xA0") == 0) {
        line.resize(line.size() - 2);
      } else {
        break;
      }
    }
    if (!line.empty()) rows.push_back(std::move(line));
  }
  return rows;
}

}  // namespace zv::frontend
