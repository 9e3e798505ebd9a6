/*
 * Recognises a message box purely from the characters on the page, with no state kept between
 * calls. FindQuestion scans rows from the bottom up and tries ButtonAt at each column; the first
 * row that yields a button settles the answer. From its leftmost button TopLeftCorner looks upward
 * for the box's frame, and BodyLine reads the two text lines below that. WhereItWaits turns the
 * result into words for a message.
 */
#include "platform/frontend/screen_question.h"

#include <array>
#include <string_view>

#include "platform/frontend/screen_text.h"

namespace zv::frontend {
namespace {

constexpr uint8_t FocusLeft = 0x10;   // ► before a focused caption
constexpr uint8_t FocusRight = 0x11;  // ◄ after it
constexpr uint8_t ShadowRight = 0xDC;
constexpr uint8_t ShadowBelow = 0xDF;
constexpr uint8_t FrameVertical = 0xBA;
constexpr int ButtonWidth = 10;  // a mark, the eight-character caption, a mark
constexpr int StatusRow = 23;    // the program's hint line, row 24

struct Caption {
  DialogButtonOnScreen::Kind kind;
  std::string_view text;
};
constexpr std::array<Caption, 4> Captions{{
    {DialogButtonOnScreen::Kind::Ok, "   Ok   "},
    {DialogButtonOnScreen::Kind::Yes, "   Yes  "},
    {DialogButtonOnScreen::Kind::No, "   No   "},
    {DialogButtonOnScreen::Kind::Cancel, " Cancel "},
}};

// The bounds check matters because ScreenCell works from a linear offset: column 80 of a row would
// read column 0 of the next. Off the page counts as blank, so a shadow test there fails.
uint8_t Char(const pc::ScreenView& screen, int row, int column) {
  if (row < 0 || row >= ScreenRows || column < 0 || column >= ScreenColumns) return ' ';
  return ScreenCell(screen, row, column, 0);
}

std::optional<DialogButtonOnScreen> ButtonAt(const pc::ScreenView& screen, int row, int column) {
  const uint8_t left = Char(screen, row, column);
  const uint8_t right = Char(screen, row, column + ButtonWidth - 1);
  const bool focused = left == FocusLeft && right == FocusRight;
  if (!focused && !(left == ' ' && right == ' ')) return std::nullopt;
  if (Char(screen, row, column + ButtonWidth) != ShadowRight) return std::nullopt;
  // The lower shadow is shifted one cell right. For a button at column 20 the marks are at 20 and
  // 29, the caption at 21-28, the right shadow at 30 and the lower one at 21-30.
  for (int i = 1; i <= ButtonWidth; ++i) {
    if (Char(screen, row + 1, column + i) != ShadowBelow) return std::nullopt;
  }
  for (const Caption& caption : Captions) {
    bool same = true;
    for (size_t i = 0; i < caption.text.size() && same; ++i) {
      same = Char(screen, row, column + 1 + static_cast<int>(i)) == static_cast<uint8_t>(caption.text[i]);
    }
    if (same) return DialogButtonOnScreen{caption.kind, column, row, focused};
  }
  return std::nullopt;
}

// The box's top frame row carries "[■]" two columns in from its corner.
std::optional<std::pair<int, int>> TopLeftCorner(const pc::ScreenView& screen, int button_row, int button_column) {
  for (int row = button_row - 1; row >= 0; --row) {
    for (int column = 0; column + 2 < button_column; ++column) {
      if (Char(screen, row, column) == '[' && Char(screen, row, column + 1) == 0xFE &&
          Char(screen, row, column + 2) == ']') {
        return std::pair{row, column - 2};
      }
    }
  }
  return std::nullopt;
}

// Reads from just inside the left frame to the next vertical bar, or to the screen's edge when
// there is none.
std::string BodyLine(const pc::ScreenView& screen, int row, int left) {
  int right = left + 1;
  while (right < ScreenColumns && Char(screen, row, right) != FrameVertical) ++right;
  return ScreenRowText(screen, row, left + 1, right);
}

}  // namespace

size_t QuestionOnScreen::Focused() const {
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].focused) return i;
  }
  return 0;
}

std::optional<QuestionOnScreen> FindQuestion(const pc::ScreenView& screen) {
  // The lowest row with buttons: a box drawn over another box's leftovers
  // is the one on top.
  for (int row = ScreenRows - 2; row >= 0; --row) {
    QuestionOnScreen question;
    for (int column = 0; column + ButtonWidth < ScreenColumns; ++column) {
      if (auto button = ButtonAt(screen, row, column)) {
        question.buttons.push_back(*button);
        // Together with the loop's own step this resumes past the shadow: after a button at 20 the
        // next try is at 31.
        column += ButtonWidth;
      }
    }
    if (question.buttons.empty()) continue;
    // Without a corner the buttons are still returned, with both lines empty; WhereItWaits then
    // falls back to the status line.
    if (const auto corner = TopLeftCorner(screen, row, question.buttons.front().column)) {
      const auto [top, left] = *corner;
      question.line1 = BodyLine(screen, top + 2, left);
      question.line2 = BodyLine(screen, top + 3, left);
    }
    return question;
  }
  return std::nullopt;
}

std::string WhereItWaits(const pc::ScreenView& screen) {
  if (const auto question = FindQuestion(screen); question && !question->LastLine().empty()) {
    return "\"" + question->LastLine() + "\"";
  }
  const std::string status = ScreenRowText(screen, StatusRow);
  if (!status.empty()) return "a screen whose status line reads \"" + status + "\"";
  return "a screen without a question";
}

}  // namespace zv::frontend
