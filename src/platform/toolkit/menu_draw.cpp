// Where a menu's lists and items lie on the screen, and drawing them.
#include <algorithm>

#include "platform/toolkit/pull_down_menu.h"
#include "platform/toolkit/text_strings.h"

namespace zv::toolkit {

namespace {
int CaptionWidth(const MenuItemSpec& spec) { return static_cast<int>(spec.caption.size()); }
}  // namespace

// A vertical list is as wide as its widest caption and as tall as its last
// position; a horizontal one as wide as its captions reach, one row tall.
Rect PullDownMenu::ListRect(const List& list) const {
  // Starting from 1 gives a list without items a one-cell interior, the least that MakeWindow
  // accepts in a frame.
  int width = 1;
  int height = 1;
  for (const Item& item : list.items) {
    if (list.spec.orientation == MenuOrientation::Vertical) {
      width = std::max(width, CaptionWidth(item.spec));
      height = std::max(height, item.spec.position);
    } else {
      // A caption of 4 letters at position 8 reaches column 8 + 4 - 1 = 11 inside the frame.
      width = std::max(width, item.spec.position + CaptionWidth(item.spec) - 1);
    }
  }
  // The frame adds a cell on each side: at column 10, row 3, with width 7 and height 5, the
  // corners are 10,3 and 18,9.
  return Rect{list.spec.column, list.spec.row, list.spec.column + width + 1, list.spec.row + height + 1};
}

// Positions count from 1 because the frame takes offset 0. A vertical item owns its whole row
// inside the frame, so a click right of a short caption still hits it; a horizontal item owns just
// its caption.
Rect PullDownMenu::ItemArea(const List& list, const Item& item) const {
  const Rect outer = ListRect(list);
  if (list.spec.orientation == MenuOrientation::Vertical) {
    const int row = outer.top + item.spec.position;
    return Rect{outer.left + 1, row, outer.right - 1, row};
  }
  const int column = outer.left + item.spec.position;
  return Rect{column, outer.top + 1, column + CaptionWidth(item.spec) - 1, outer.top + 1};
}

std::optional<int> PullDownMenu::ItemAt(const List& list, int column, int row) const {
  for (size_t i = 0; i < list.items.size(); ++i) {
    if (ItemArea(list, list.items[i]).Contains(column, row)) return static_cast<int>(i);
  }
  return std::nullopt;
}

void PullDownMenu::DrawItem(const List& list, int index) {
  Mouse::PointerHidden hidden(tk_.mouse());
  const Item& item = list.items[static_cast<size_t>(index)];
  const Rect area = ItemArea(list, item);
  const MenuColours& c = list.spec.colours;
  const bool lit = index == list.highlighted;
  // Disabled wins over highlighted.
  const uint8_t text = !item.enabled ? c.disabled : lit ? c.highlighted : c.item;
  tk_.screen().FastWrite(PadRight(item.spec.caption, area.Width()), area.top, area.left, text);
  const int select = item.spec.select_position;
  if (item.enabled && select >= 1 && select <= CaptionWidth(item.spec)) {
    // Done after the caption is written, since that write gives every cell the same attribute. A
    // disabled item shows no selection letter.
    tk_.screen().ChangeAttribute(1, area.top, area.left + select - 1, lit ? c.highlighted_select : c.select);
  }
}

bool PullDownMenu::OpenList(int index) {
  const List& list = lists_[static_cast<size_t>(index)];
  // Must come before the window is drawn, which could itself cover a help row.
  if (open_.empty()) SaveHelpRows();
  WindowSpec spec;
  spec.rect = ListRect(list);
  spec.colours = {list.spec.colours.frame, list.spec.colours.frame, list.spec.colours.header};
  spec.header = list.spec.header;
  spec.frame_chars = list.spec.frame;
  const WindowResult opened = tk_.windows().OpenWindow(spec);
  if (!opened) {
    // Only a failing first list closes the menu; a failing sub-list leaves its parents open.
    if (open_.empty()) Close();
    return false;
  }
  open_.push_back(Open{index, opened.id});
  for (size_t i = 0; i < list.items.size(); ++i) DrawItem(list, static_cast<int>(i));
  return true;
}

// Needs at least one open list. Taking the last of open_ keeps to the window stack's rule that the
// latest window goes first.
void PullDownMenu::CloseDeepest() {
  tk_.windows().DisposeWindow(open_.back().window);
  open_.pop_back();
}

// The rows the help lines will cover are kept from before the first list
// opens, so that closing the menu leaves them as it found them.
void PullDownMenu::SaveHelpRows() {
  help_rows_.clear();
  std::vector<int> rows;
  for (const List& list : lists_) {
    const int row = list.spec.help_row;
    // Lists often share a help row, so each row is saved once; 0 and rows off the screen are
    // skipped.
    if (row >= 1 && row <= ScreenRows && std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
  }
  Mouse::PointerHidden hidden(tk_.mouse());
  for (int row : rows) help_rows_.push_back(tk_.screen().Save(Rect{1, row, ScreenColumns, row}));
}

void PullDownMenu::DrawHelp() {
  const List& list = Deepest();
  const int row = list.spec.help_row;
  if (row < 1 || row > ScreenRows) return;
  const std::string help =
      list.highlighted >= 0 ? list.items[static_cast<size_t>(list.highlighted)].spec.help : std::string();
  Mouse::PointerHidden hidden(tk_.mouse());
  // Padding to the full width wipes a longer help line left by the previous item, and the cut
  // keeps a long one on its row.
  tk_.screen().FastWrite(PadRight(help, ScreenColumns).substr(0, ScreenColumns), row, 1, list.spec.colours.help);
}

}  // namespace zv::toolkit
