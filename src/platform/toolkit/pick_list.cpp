/*
 * Runs a scrolling list in a window until a bound key or click ends it. Show sizes and opens the
 * window, brings the caller's position into range, then loops: Draw, wait for an event, look its
 * code up in the key table, and move or leave. Move keeps the current item within the visible
 * rows, and Draw relies on that to find the row to highlight. The position belongs to the caller
 * and is changed in place.
 */
#include "platform/toolkit/pick_list.h"

#include <algorithm>

#include "platform/toolkit/text_strings.h"

namespace zv::toolkit {

namespace {
constexpr uint8_t MarkMoreAbove = 0x1E;  // small up triangle
constexpr uint8_t MarkMoreBelow = 0x1F;  // small down triangle
}  // namespace

struct PickList::View {
  Rect outer;
  Rect inside;
  // The frame cells the scroll marks take, as the window drew them (a long
  // header may reach into the top one).
  Cell top_mark_cell;
  Cell bottom_mark_cell;
  int32_t rows() const { return inside.Height(); }
};

void PickList::Move(uint8_t command, const View& view, int32_t count, PickPosition& p) {
  if (count <= 0) return;
  const int32_t rows = view.rows();
  switch (static_cast<PickCommand>(command)) {
    case PickCommand::LineUp: p.current = std::max(1, p.current - 1); break;
    case PickCommand::LineDown: p.current = std::min(count, p.current + 1); break;
    case PickCommand::PageUp:
      p.current = std::max(1, p.current - rows);
      p.first = std::max(1, p.first - rows);
      break;
    // With 30 items, 10 rows, first 1 and current 5, a page down gives current 15 and first 11, so
    // the highlight keeps its row. On the last page first stays at 21 and only the highlight
    // moves, to item 30 at most.
    case PickCommand::PageDown:
      p.current = std::min(count, p.current + rows);
      p.first = std::min(std::max(1, count - rows + 1), p.first + rows);
      break;
    case PickCommand::First: p.current = 1; break;
    case PickCommand::Last: p.current = count; break;
    default: break;
  }
  if (p.current < p.first) p.first = p.current;
  // The line commands change only the current item, so the window follows here: moving from item
  // 10 to 11 with first 1 and 10 rows makes first 2.
  if (p.current > p.first + rows - 1) p.first = p.current - rows + 1;
}

void PickList::Draw(const PickRequest& request, const View& view, const PickPosition& p) {
  Mouse::PointerHidden hidden(mouse_);
  const int width = view.inside.Width();
  auto row_text = [&](int32_t item, PickRole role) {
    return PadRight(request.items(item, role), width).substr(0, static_cast<size_t>(width));
  };
  if (request.count <= 0) {
    screen_.Fill(view.inside, ' ', request.colours.window);
    screen_.Fill(Rect{view.inside.left, view.inside.top, view.inside.right, view.inside.top}, ' ',
                 request.colours.empty);
    return;
  }
  int highlight_row = 0;
  for (int32_t r = 0; r < view.rows(); ++r) {
    const int32_t item = p.first + r;
    const int row = view.inside.top + r;
    if (item > request.count) {
      screen_.Fill(Rect{view.inside.left, row, view.inside.right, row}, ' ', request.colours.window);
    } else if (item == p.current) {
      highlight_row = row;
    } else {
      screen_.FastWrite(row_text(item, PickRole::Normal), row, view.inside.left, request.colours.normal);
    }
  }
  if (highlight_row != 0) {
    screen_.FastWrite(row_text(p.current, PickRole::Highlighted), highlight_row, view.inside.left,
                      request.colours.highlight);
  }
  if (request.framed) {
    const int column = view.outer.right - 1;
    const bool above = p.first > 1;
    // With first 3 and 10 rows the last visible item is 12, so a list of 12 shows no mark below.
    const bool below = p.first + view.rows() - 1 < request.count;
    screen_.WriteCell(view.outer.top, column, above ? Cell{MarkMoreAbove, request.colours.marks} : view.top_mark_cell);
    screen_.WriteCell(view.outer.bottom, column,
                      below ? Cell{MarkMoreBelow, request.colours.marks} : view.bottom_mark_cell);
  }
}

PickOutcome PickList::Show(const PickRequest& request, PickPosition& position) {
  if (!request.items) return {};
  const int32_t needed = std::max<int32_t>(request.count, 1);
  const int border = request.framed ? 2 : 0;
  Rect outer = request.area;
  // A framed window from row 5 with 3 items needs rows 5 to 9; a bottom already above that stays,
  // and the list scrolls.
  if (outer.top + border + needed - 1 < outer.bottom) outer.bottom = outer.top + border + needed - 1;
  WindowSpec spec;
  spec.rect = outer;
  spec.framed = request.framed;
  spec.colours = {request.colours.window, request.colours.frame, request.colours.header};
  spec.header = request.header;
  spec.shadow = request.shadow;
  const WindowResult opened = windows_.OpenWindow(spec);
  if (!opened) return {};
  View view{outer, InteriorOf(outer, request.framed), {}, {}};
  {
    // A pointer on one of these cells would put its inverted colours into the saved frame cell,
    // and Draw would write them back later.
    Mouse::PointerHidden hidden(mouse_);
    view.top_mark_cell = screen_.ReadCell(outer.top, outer.right - 1);
    view.bottom_mark_cell = screen_.ReadCell(outer.bottom, outer.right - 1);
  }

  PickPosition& p = position;
  if (request.count <= 0) {
    p = PickPosition{0, 0};
  } else {
    if (p.current < 1 || p.current > request.count) p.current = 1;
    p.first = std::clamp(p.first, 1, std::max(1, request.count - view.rows() + 1));
    // Command 0 moves nothing but still runs the checks that bring the current item into the
    // visible rows.
    Move(0, view, request.count, p);
  }

  const bool with_mouse = mouse_option_ != static_cast<uint8_t>(PickMouse::KeysOnly) && mouse_.Present();
  uint8_t command = 0;
  for (;;) {
    Draw(request, view, p);
    if (with_mouse) mouse_.ShowPointer();
    const InputEvent event = events_.Wait(with_mouse ? EventSource::KeysAndMouse : EventSource::Keys);
    if (with_mouse) mouse_.HidePointer();
    const std::optional<uint8_t> bound = keys_.Lookup(event.code);
    if (!bound || *bound == 0) continue;
    if (*bound == CommandByte(PickCommand::MousePick)) {
      // A key bound to this command has no screen position to act on.
      if (!event.IsMouse()) continue;
      if (view.inside.Contains(event.column, event.row)) {
        // With first 11 and the top row at 6, a click on row 8 means item 13.
        const int32_t item = p.first + (event.row - view.inside.top);
        if (item > request.count) continue;
        if (item != p.current) {
          p.current = item;
          continue;
        }
        command = CommandByte(PickCommand::Select);
        break;
      }
      // Clicks on the top and bottom frame, corners excluded, move the highlight by one item.
      if (request.framed && event.column > outer.left && event.column < outer.right) {
        if (event.row == outer.top) Move(CommandByte(PickCommand::LineUp), view, request.count, p);
        if (event.row == outer.bottom) Move(CommandByte(PickCommand::LineDown), view, request.count, p);
      }
      continue;
    }
    if (MovesInsideList(*bound)) {
      Move(*bound, view, request.count, p);
      continue;
    }
    command = *bound;
    break;
  }
  windows_.DisposeWindow(opened.id);
  // An empty list reports item 0 here; -1 is kept for a list that could not be shown.
  return PickOutcome{PickStatus::Ended, command, p.current};
}

}  // namespace zv::toolkit
