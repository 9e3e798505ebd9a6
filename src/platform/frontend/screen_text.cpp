#include "platform/frontend/screen_text.h"

#include <algorithm>
#include <array>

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
  return ScreenCellsText(screen, row, first, last);
}

std::string ScreenCellsText(const pc::ScreenView& screen, int row, int first, int last) {
  std::string text;
  for (int column = first; column < last; ++column) {
    charset::AppendUtf8(text, charset::Cp866Glyphs[ScreenCell(screen, row, column, 0)]);
  }
  return text;
}

// Headless, the watch asks this at every call into the machine: the row's
// characters are taken out of their cells once and searched as text, by
// the first character of the words that is no blank (a row is mostly
// blanks).
bool ScreenRowHas(const pc::ScreenView& screen, int row_index, std::string_view words) {
  if (screen.cells.size() < static_cast<size_t>(ScreenColumns * ScreenRows * 2)) return false;
  const uint8_t* row = screen.cells.data() + row_index * ScreenColumns * 2;
  std::array<char, ScreenColumns> cells;
  for (size_t column = 0; column < cells.size(); ++column) cells[column] = static_cast<char>(row[column * 2]);
  const std::string_view text(cells.data(), cells.size());
  const size_t lead = std::min(words.find_first_not_of(' '), words.size());
  if (lead == words.size()) return text.find(words) != std::string_view::npos;
  const std::string_view rest = words.substr(lead);
  for (size_t at = text.find(rest, lead); at != std::string_view::npos; at = text.find(rest, at + 1)) {
    if (text.compare(at - lead, words.size(), words) == 0) return true;
  }
  return false;
}

std::string ScreenText(const pc::ScreenView& screen) {
  std::string text;
  for (int row = 0; row < ScreenRows; ++row) {
    text += ScreenCellsText(screen, row, 0, ScreenColumns);
    text += '\n';
  }
  return text;
}

std::string ScreenAttributes(const pc::ScreenView& screen) {
  constexpr char Hex[] = "0123456789ABCDEF";
  std::string text;
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      const uint8_t attribute = ScreenCell(screen, row, column, 1);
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
    std::string line = ScreenCellsText(screen, row, 0, ScreenColumns);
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
