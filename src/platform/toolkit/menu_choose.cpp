// The menu at work: keys and clicks until a choice ends.
#include <algorithm>
#include <cctype>

#include "platform/toolkit/pull_down_menu.h"

namespace zv::toolkit {

// Gives -1 for a list that is empty or wholly disabled; Highlight ignores that value, so the bar
// stays where it was.
int PullDownMenu::FirstEnabled(const List& list) const {
  for (size_t i = 0; i < list.items.size(); ++i)
    if (list.items[i].enabled) return static_cast<int>(i);
  return -1;
}

// The next enabled item from `from` in direction `step`, wrapping round;
// `from` itself only when nothing else is enabled.
int PullDownMenu::StepEnabled(const List& list, int from, int step) const {
  const int n = static_cast<int>(list.items.size());
  if (n == 0) return -1;
  // With no starting item, a forward walk tries item 0 first and a backward walk the last item.
  // The End key relies on this by passing -1 with step -1.
  if (from < 0) from = step > 0 ? n - 1 : 0;
  for (int k = 1; k <= n; ++k) {
    // The inner remainder can be negative, so n is added before the second one: from item 0 of
    // four with step -1, -1 becomes 3.
    const int i = ((from + step * k) % n + n) % n;
    if (list.items[static_cast<size_t>(i)].enabled) return i;
  }
  return -1;
}

void PullDownMenu::Highlight(int item) {
  List& list = Deepest();
  if (item == list.highlighted || item < 0) return;
  const int old = list.highlighted;
  // Set before drawing, because DrawItem picks its colours by comparing the index with this field.
  list.highlighted = item;
  if (old >= 0) DrawItem(list, old);
  DrawItem(list, item);
}

std::optional<int> PullDownMenu::LetterMatch(const List& list, uint8_t character) const {
  const int wanted = std::toupper(character);
  for (size_t i = 0; i < list.items.size(); ++i) {
    const Item& item = list.items[i];
    const int at = item.spec.select_position;
    // A select position of 0 or past the caption's end never matches, which also keeps the index
    // below in range.
    if (!item.enabled || at < 1 || at > static_cast<int>(item.spec.caption.size())) continue;
    if (std::toupper(static_cast<uint8_t>(item.spec.caption[static_cast<size_t>(at - 1)])) == wanted) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

// Enter on an item of the deepest list: its sub-list opens, or it is the
// choice.
std::optional<MenuChoice> PullDownMenu::Activate(int index) {
  const List& list = Deepest();
  if (index < 0) return std::nullopt;
  const Item& item = list.items[static_cast<size_t>(index)];
  if (!item.enabled) return std::nullopt;
  if (item.sub >= 0) {
    // If the sub-list's window cannot be opened, open_ is unchanged and the choice goes on in the
    // current list.
    OpenList(item.sub);
    return std::nullopt;
  }
  return MenuChoice{item.spec.id, MenuKeyEnter};
}

std::optional<MenuChoice> PullDownMenu::OnKey(uint16_t code) {
  const uint16_t key = MenuKeyCode(code);
  // Select keys are looked up first, so one that is also Enter, Esc or an arrow ends the menu
  // instead of doing its usual work.
  if (std::find(select_keys_.begin(), select_keys_.end(), NormalizeKey(code)) != select_keys_.end()) {
    return MenuChoice{HighlightedId(), key};
  }
  List& list = Deepest();
  const bool vertical = list.spec.orientation == MenuOrientation::Vertical;
  const uint16_t previous = vertical ? KeyUp : KeyLeft;
  const uint16_t next = vertical ? KeyDown : KeyRight;
  const uint16_t open = vertical ? KeyRight : KeyDown;
  const uint16_t back = vertical ? KeyLeft : KeyUp;
  code = NormalizeKey(code);

  // Enter and Esc are compared in the menu's form, so that character 13 or 27 counts whatever its
  // scan code; the arrows are compared by full code.
  if (key == MenuKeyEnter) return Activate(list.highlighted);
  if (code == open) {
    // Only opens: on an item without a sub-list it is not a choice.
    if (list.highlighted >= 0 && list.items[static_cast<size_t>(list.highlighted)].sub >= 0) {
      return Activate(list.highlighted);
    }
    return std::nullopt;
  }
  if (key == MenuKeyEsc || code == back) {
    if (open_.size() > 1) {
      CloseDeepest();
      return std::nullopt;
    }
    if (key == MenuKeyEsc) return MenuChoice{HighlightedId(), MenuKeyEsc};
    return std::nullopt;
  }
  if (code == previous) Highlight(StepEnabled(list, list.highlighted, -1));
  else if (code == next) Highlight(StepEnabled(list, list.highlighted, +1));
  else if (code == KeyHome) Highlight(FirstEnabled(list));
  else if (code == KeyEnd) Highlight(StepEnabled(list, -1, -1));
  else if (const uint8_t character = static_cast<uint8_t>(code & 0xFF); character > ' ') {
    if (const std::optional<int> match = LetterMatch(list, character)) {
      Highlight(*match);
      return Activate(*match);
    }
  }
  return std::nullopt;
}

std::optional<MenuChoice> PullDownMenu::OnMouse(const InputEvent& event) {
  if (event.code == MouseRight) return OnKey(KeyEsc);
  if (event.code != MouseLeft) return std::nullopt;
  // The deepest list is tried first, since a sub-list may lie over its parents. A click on a frame
  // or a disabled item changes nothing. Before an enabled item is taken, the lists deeper than its
  // own are closed, because Highlight and Activate work on the deepest one. A click outside every
  // list falls through and leaves just the top list open.
  for (int depth = static_cast<int>(open_.size()) - 1; depth >= 0; --depth) {
    const List& list = lists_[static_cast<size_t>(open_[static_cast<size_t>(depth)].list)];
    if (!ListRect(list).Contains(event.column, event.row)) continue;
    const std::optional<int> item = ItemAt(list, event.column, event.row);
    if (!item || !list.items[static_cast<size_t>(*item)].enabled) return std::nullopt;
    while (static_cast<int>(open_.size()) > depth + 1) CloseDeepest();
    Highlight(*item);
    return Activate(*item);
  }
  while (open_.size() > 1) CloseDeepest();
  return std::nullopt;
}

MenuChoice PullDownMenu::Choose() {
  if (!built_) return {};
  // Lists that are already open are taken up as they stand; the first list is opened only when
  // there are none.
  if (open_.empty() && !OpenList(0)) return {};
  Mouse& mouse = tk_.mouse();
  const bool with_mouse = mouse_ && mouse.Present();
  if (with_mouse && !mouse.EventHandlerInstalled()) mouse.InstallEventHandler();
  for (;;) {
    DrawHelp();
    if (with_mouse) mouse.ShowPointer();
    const InputEvent event = tk_.events().Wait(with_mouse ? EventSource::KeysAndMouse : EventSource::Keys);
    if (with_mouse) mouse.HidePointer();
    const std::optional<MenuChoice> choice = event.IsMouse() ? OnMouse(event) : OnKey(event.code);
    if (choice) {
      // A letter or a click may have moved the highlight since the last drawing, so the help line
      // is brought into step with the item chosen.
      DrawHelp();
      return *choice;
    }
  }
}

}  // namespace zv::toolkit
