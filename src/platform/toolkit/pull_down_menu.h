// The pull-down menu: a top list and sub-lists under its items (an item
// with a sub-list shows the character 10h at the end of its caption by
// convention), worked with the arrows, the selection letters, Enter, Esc,
// the caller's select keys and, when switched on, the mouse.
//
// Keys in the deepest open list:
//   Up/Down (vertical) or Left/Right (horizontal), Home, End: move the
//     highlight over the enabled items, wrapping round; disabled items are
//     skipped, so the highlight never rests on one.
//   Enter, Right (vertical) or Down (horizontal): open the highlighted
//     item's sub-list. Enter on an item without one chooses it.
//   A letter: the first enabled item of the list whose selection character
//     is that letter, upper and lower case alike, is highlighted and then
//     treated as Enter.
//   Esc, Left (vertical) or Up (horizontal): close the list and go back to
//     its parent. Esc at the top list ends the choice with key 27.
//   A select key: ends the choice on the highlighted item with that key.
// Mouse (left button): an item of an open list is highlighted and treated
// as Enter (lists below it close first); a click outside every open list
// closes the sub-lists; the right button acts as Esc.
// The lists lie flat on the screen: no shadow under them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/menu_types.h"
#include "platform/toolkit/screen.h"
#include "platform/toolkit/toolkit.h"

namespace zv::toolkit {

class PullDownMenu {
 public:
  // Going away does not close the lists: a program that ends with the menu
  // open has already drawn its exit screen, which must stay.
  explicit PullDownMenu(Toolkit& tk) : tk_(tk) {}
  PullDownMenu(const PullDownMenu&) = delete;
  PullDownMenu& operator=(const PullDownMenu&) = delete;

  // Building. The first list is the top list; a list added while another
  // is being built becomes the sub-list of that list's last item. EndList
  // goes back to the parent. Building stops at the first error.
  bool AddList(const MenuListSpec& spec);
  bool AddItem(const MenuItemSpec& spec);
  bool EndList();
  bool FinishBuild();
  MenuBuildError BuildError() const { return error_; }

  // Every item with this identifier; false when there is none.
  bool SetEnabled(uint32_t id, bool enabled);
  // Keys in the menu's form (character, or 80h + scan code).
  // Whole key codes (scan code and character, KeyAltX), matched as such:
  // a character whose code is some key's menu form (н, ADh, and Alt-X,
  // 80h + 2Dh) stays a character. The choice reports the menu form.
  void SetSelectKeys(std::vector<uint16_t> keys) { select_keys_ = std::move(keys); }
  void SetMouse(bool on) { mouse_ = on; }
  bool MouseOn() const { return mouse_; }

  // Opens the top list when nothing is open, then lets the user choose.
  // The lists stay open afterwards.
  MenuChoice Choose();
  // Closes every open list, the deepest first, and puts back the help rows.
  // `path` receives the chain that was open; with nothing open it is left
  // as it was.
  void CloseSaving(MenuPath& path);
  // Closes what is open, then opens the lists of `path` with their
  // highlights. False (and only the part that still matches opened) when
  // the menu has changed under the path.
  bool Reopen(const MenuPath& path);
  // Closes every open list, keeping each list's highlight for next time.
  void Close();
  // Highlights go back to the first enabled item of every list.
  void Reset();

  int OpenDepth() const { return static_cast<int>(open_.size()); }
  // The highlighted item of the deepest open list (of the top list when
  // nothing is open); 0 when it has none.
  uint32_t HighlightedId() const;

 private:
  struct Item {
    MenuItemSpec spec;
    bool enabled = true;
    int sub = -1;  // index of its sub-list
  };
  struct List {
    MenuListSpec spec;
    std::vector<Item> items;  // in position order once built
    int highlighted = -1;
  };
  struct Open {
    int list = 0;
    WindowId window = 0;
  };

  bool Fail(MenuBuildError error);
  // menu_draw.cpp
  Rect ListRect(const List& list) const;
  Rect ItemArea(const List& list, const Item& item) const;
  std::optional<int> ItemAt(const List& list, int column, int row) const;
  bool OpenList(int list);
  void CloseDeepest();
  void DrawItem(const List& list, int item);
  void DrawHelp();
  void SaveHelpRows();
  // menu_choose.cpp
  int FirstEnabled(const List& list) const;
  int StepEnabled(const List& list, int from, int step) const;
  void Highlight(int item);
  std::optional<MenuChoice> Activate(int item);
  std::optional<MenuChoice> OnKey(uint16_t code);
  std::optional<MenuChoice> OnMouse(const InputEvent& event);
  std::optional<int> LetterMatch(const List& list, uint8_t character) const;
  List& Deepest() { return lists_[static_cast<size_t>(open_.back().list)]; }

  Toolkit& tk_;
  std::vector<List> lists_;
  std::vector<int> building_;
  bool built_ = false;
  MenuBuildError error_ = MenuBuildError::None;
  std::vector<uint16_t> select_keys_;
  bool mouse_ = false;
  std::vector<Open> open_;
  std::vector<SavedArea> help_rows_;
};

}  // namespace zv::toolkit
