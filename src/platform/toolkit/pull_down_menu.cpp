/*
 * Builds a tree of menu lists, keeps their highlights and enabled flags, and closes or reopens the
 * chain of open lists. Lists lie in one vector and items point to sub-lists by index; building_ is
 * the stack of lists under construction and open_ the chain on the screen. Building runs through
 * AddList, AddItem and EndList to FinishBuild, and the first error blocks the rest.
 */
#include "platform/toolkit/pull_down_menu.h"

#include <algorithm>

namespace zv::toolkit {

bool PullDownMenu::Fail(MenuBuildError error) {
  if (error_ == MenuBuildError::None) error_ = error;
  return false;
}

bool PullDownMenu::AddList(const MenuListSpec& spec) {
  if (built_) return Fail(MenuBuildError::AlreadyBuilt);
  if (error_ != MenuBuildError::None) return false;
  const int index = static_cast<int>(lists_.size());
  if (!building_.empty()) {
    List& parent = lists_[static_cast<size_t>(building_.back())];
    if (parent.items.empty()) return Fail(MenuBuildError::SubListWithoutItem);
    if (parent.items.back().sub >= 0) return Fail(MenuBuildError::ItemHasSubList);
    // Set before push_back, which may move the lists and leave parent dangling.
    parent.items.back().sub = index;
  } else if (!lists_.empty()) {
    return Fail(MenuBuildError::NoList);  // a second top list
  }
  lists_.push_back(List{spec, {}, -1});
  building_.push_back(index);
  return true;
}

bool PullDownMenu::AddItem(const MenuItemSpec& spec) {
  if (built_) return Fail(MenuBuildError::AlreadyBuilt);
  if (error_ != MenuBuildError::None) return false;
  if (building_.empty()) return Fail(MenuBuildError::NoList);
  if (spec.position < 1) return Fail(MenuBuildError::BadPosition);
  lists_[static_cast<size_t>(building_.back())].items.push_back(Item{spec, true, -1});
  return true;
}

bool PullDownMenu::EndList() {
  if (error_ != MenuBuildError::None) return false;
  if (building_.empty()) return Fail(MenuBuildError::NoList);
  building_.pop_back();
  return true;
}

bool PullDownMenu::FinishBuild() {
  if (built_) return Fail(MenuBuildError::AlreadyBuilt);
  if (error_ != MenuBuildError::None) return false;
  // The top list may be left open by the builder: it has no parent to go
  // back to.
  if (building_.size() > 1) return Fail(MenuBuildError::Unfinished);
  if (lists_.empty()) return Fail(MenuBuildError::NoList);
  for (List& list : lists_) {
    // Sub-lists are found by their index in lists_, so sorting the items does not break the links;
    // items with equal positions keep the order they were added in. Highlights are item indexes
    // and are therefore set by Reset only afterwards.
    std::stable_sort(list.items.begin(), list.items.end(),
                     [](const Item& a, const Item& b) { return a.spec.position < b.spec.position; });
    if (!ListRect(list).OnScreen()) return Fail(MenuBuildError::DoesNotFit);
  }
  building_.clear();
  built_ = true;
  Reset();
  return true;
}

bool PullDownMenu::SetEnabled(uint32_t id, bool enabled) {
  bool found = false;
  for (size_t l = 0; l < lists_.size(); ++l) {
    List& list = lists_[l];
    for (size_t i = 0; i < list.items.size(); ++i) {
      if (list.items[i].spec.id != id) continue;
      found = true;
      list.items[i].enabled = enabled;
      const bool shown = std::any_of(open_.begin(), open_.end(), [&](const Open& o) { return o.list == static_cast<int>(l); });
      if (!enabled && list.highlighted == static_cast<int>(i)) {
        // The flag is already cleared, so the step can pass over this item. A negative result
        // leaves the list without a highlight.
        list.highlighted = StepEnabled(list, list.highlighted, +1);
        if (shown && list.highlighted >= 0) DrawItem(list, list.highlighted);
      }
      if (shown) DrawItem(list, static_cast<int>(i));
    }
  }
  return found;
}

void PullDownMenu::Reset() {
  for (List& list : lists_) list.highlighted = FirstEnabled(list);
}

uint32_t PullDownMenu::HighlightedId() const {
  if (lists_.empty()) return 0;
  const List& list = lists_[static_cast<size_t>(open_.empty() ? 0 : open_.back().list)];
  return list.highlighted >= 0 ? list.items[static_cast<size_t>(list.highlighted)].spec.id : 0;
}

void PullDownMenu::Close() {
  if (open_.empty()) return;
  while (!open_.empty()) CloseDeepest();
  // The areas go back in reverse order, so where two overlap the first in the vector wins.
  for (auto it = help_rows_.rbegin(); it != help_rows_.rend(); ++it) tk_.screen().Restore(*it);
  help_rows_.clear();
}

void PullDownMenu::CloseSaving(MenuPath& path) {
  if (open_.empty()) return;
  path.steps_.clear();
  for (const Open& o : open_) path.steps_.push_back({o.list, lists_[static_cast<size_t>(o.list)].highlighted});
  Close();
}

bool PullDownMenu::Reopen(const MenuPath& path) {
  Close();
  if (!built_) return false;
  int expected = 0;  // the list the next step must be
  for (const MenuPath::Step& step : path.steps_) {
    // A path of list 0, then list 1 goes on only if the item highlighted in list 0 still has list
    // 1 as its sub-list. An expected value of -1 means no sub-list, and the test for a negative
    // index stops a step that would match it.
    if (step.list != expected || step.list < 0 || step.list >= static_cast<int>(lists_.size())) return false;
    List& list = lists_[static_cast<size_t>(step.list)];
    // An item that is gone or disabled leaves the list's own highlight in place, and the next step
    // is then checked against that one.
    if (step.item >= 0 && step.item < static_cast<int>(list.items.size()) &&
        list.items[static_cast<size_t>(step.item)].enabled) {
      list.highlighted = step.item;
    }
    if (!OpenList(step.list)) return false;
    expected = list.highlighted >= 0 ? list.items[static_cast<size_t>(list.highlighted)].sub : -1;
  }
  return true;
}

}  // namespace zv::toolkit
