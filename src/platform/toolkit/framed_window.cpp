/*
 * Keeps the windows that were made and, apart from them, the order in which they were displayed. A
 * window is first checked and recorded, then shown: what lies under it, the cursor and the text
 * window go into its record before its own drawing changes them. Disposal plays that record back,
 * and for displayed windows only from the last one shown, because an earlier window's saved cells
 * predate what was drawn over it since.
 */
#include "platform/toolkit/framed_window.h"

#include <algorithm>

namespace zv::toolkit {

Rect InteriorOf(const Rect& outer, bool framed) {
  return framed ? Rect{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1} : outer;
}

// The pointer leads into windows_, so it holds only until a window is made or disposed of.
WindowStack::Record* WindowStack::Find(WindowId id) {
  auto it = std::find_if(windows_.begin(), windows_.end(), [id](const Record& r) { return r.id == id; });
  return it == windows_.end() ? nullptr : &*it;
}

const WindowStack::Record* WindowStack::Find(WindowId id) const {
  auto it = std::find_if(windows_.begin(), windows_.end(), [id](const Record& r) { return r.id == id; });
  return it == windows_.end() ? nullptr : &*it;
}

bool WindowStack::Displayed(WindowId id) const {
  const Record* r = Find(id);
  return r != nullptr && r->displayed;
}

Rect WindowStack::Interior(WindowId id) const {
  const Record* r = Find(id);
  return r ? InteriorOf(r->spec.rect, r->spec.framed) : Rect{0, 0, -1, -1};
}

Rect WindowStack::Outer(WindowId id) const {
  const Record* r = Find(id);
  return r ? r->spec.rect : Rect{0, 0, -1, -1};
}

WindowResult WindowStack::MakeWindow(const WindowSpec& spec) {
  // A framed window needs at least three columns and three rows: columns 10 to 11 would leave an
  // interior from 11 to 10.
  if (!spec.rect.OnScreen() || InteriorOf(spec.rect, spec.framed).Empty()) return {WindowStatus::DoesNotFit, 0};
  Record record;
  record.id = next_id_++;
  record.spec = spec;
  record.chars = spec.frame_chars.value_or(frame_chars_);
  windows_.push_back(std::move(record));
  return {WindowStatus::Ok, windows_.back().id};
}

WindowStatus WindowStack::DisplayWindow(WindowId id) {
  Record* record = Find(id);
  if (record == nullptr) return WindowStatus::NoSuchWindow;
  if (record->displayed) return WindowStatus::AlreadyShown;
  Mouse::PointerHidden hidden(mouse_);
  const Rect& r = record->spec.rect;
  const bool shadowed = record->spec.shadow;
  // With a shadow the saved area grows by one column and one row: 10,5 to 20,8 becomes 10,5 to
  // 21,9, so that disposal also undoes the darkened cells.
  const Rect covered{r.left, r.top, shadowed ? r.right + 1 : r.right, shadowed ? r.bottom + 1 : r.bottom};
  if (record->spec.save_under) record->under = screen_.Save(covered);
  record->cursor = cursor_.Save();
  record->text = text_.Save();
  Draw(*record);
  record->displayed = true;
  shown_.push_back(id);
  const Rect inside = InteriorOf(r, record->spec.framed);
  text_.Window(inside.left, inside.top, inside.right, inside.bottom);
  text_.SetTextAttr(record->spec.colours.window);
  return WindowStatus::Ok;
}

WindowResult WindowStack::OpenWindow(const WindowSpec& spec) {
  WindowResult made = MakeWindow(spec);
  if (!made) return made;
  made.status = DisplayWindow(made.id);
  return made;
}

void WindowStack::Draw(const Record& record) {
  const WindowSpec& spec = record.spec;
  const Rect& r = spec.rect;
  const Rect inside = InteriorOf(r, spec.framed);
  if (spec.clear) screen_.Fill(inside, ' ', spec.colours.window);
  if (spec.framed) {
    const FrameChars& f = record.chars;
    const uint8_t a = spec.colours.frame;
    screen_.Fill(Rect{r.left + 1, r.top, r.right - 1, r.top}, f.horizontal, a);
    screen_.Fill(Rect{r.left + 1, r.bottom, r.right - 1, r.bottom}, f.horizontal, a);
    screen_.Fill(Rect{r.left, r.top + 1, r.left, r.bottom - 1}, f.vertical, a);
    screen_.Fill(Rect{r.right, r.top + 1, r.right, r.bottom - 1}, f.vertical, a);
    screen_.WriteCell(r.top, r.left, {f.upper_left, a});
    screen_.WriteCell(r.top, r.right, {f.upper_right, a});
    screen_.WriteCell(r.bottom, r.left, {f.lower_left, a});
    screen_.WriteCell(r.bottom, r.right, {f.lower_right, a});
    if (!spec.header.empty()) {
      // The header is cut to the columns between the corners, and an odd spare column falls to its
      // right: 4 letters in a room of 9 start after 5 / 2 = 2 columns.
      const int room = r.Width() - 2;
      const std::string text = spec.header.substr(0, static_cast<size_t>(room));
      const int column = r.left + 1 + (room - static_cast<int>(text.size())) / 2;
      screen_.FastWrite(text, r.top, column, spec.colours.header);
    }
  }
  if (spec.shadow) {
    // For a window from 10,5 to 20,8 this darkens column 21 in rows 6 to 9, and the next call row
    // 9 in columns 11 to 20, so the shared corner is done once.
    screen_.FillAttribute(Rect{r.right + 1, r.top + 1, r.right + 1, r.bottom + 1}, ShadowAttribute);
    screen_.FillAttribute(Rect{r.left + 1, r.bottom + 1, r.right, r.bottom + 1}, ShadowAttribute);
  }
}

WindowStatus WindowStack::DisposeWindow(WindowId id) {
  Record* record = Find(id);
  if (record == nullptr) return WindowStatus::NoSuchWindow;
  if (record->displayed) {
    if (shown_.empty() || shown_.back() != id) return WindowStatus::NotOnTop;
    Mouse::PointerHidden hidden(mouse_);
    if (record->spec.save_under) screen_.Restore(record->under);
    text_.Restore(record->text);
    // The cursor goes back last, so that its saved place and shape stand whatever restoring the
    // text window does.
    cursor_.Restore(record->cursor);
    shown_.pop_back();
  }
  windows_.erase(windows_.begin() + (record - windows_.data()));
  return WindowStatus::Ok;
}

}  // namespace zv::toolkit
