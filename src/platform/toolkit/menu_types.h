// What a pull-down menu is built from: lists, items, their colours, and
// the chain of open lists that a caller can keep between two showings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/frame_chars.h"

namespace zv::toolkit {

enum class MenuOrientation { Vertical, Horizontal };

// The eight attributes of a list, in the order the program passes them.
// With the main menu's 70h 2Eh 70h 20h 74h 1Fh 78h 78h this gives a grey
// list with red selection letters, a green bar with a yellow letter on the
// highlighted item, dark-grey disabled items and the help line in white on
// blue.
struct MenuColours {
  uint8_t frame = 0x70;               // frame lines (and a list's blank cells)
  uint8_t highlighted_select = 0x2E;  // selection character of the highlighted item
  uint8_t item = 0x70;                // item text
  uint8_t highlighted = 0x20;         // the highlighted item
  uint8_t select = 0x74;              // selection character of the other items
  uint8_t help = 0x1F;                // the help line
  uint8_t disabled = 0x78;            // an item that cannot be chosen
  uint8_t header = 0x78;              // the header text in the top frame line
  friend constexpr bool operator==(const MenuColours&, const MenuColours&) = default;
};

struct MenuListSpec {
  int column = 1;  // upper-left corner of the frame, screen column and row
  int row = 1;
  int help_row = 24;  // where the highlighted item's help line goes; 0 = none
  MenuOrientation orientation = MenuOrientation::Vertical;
  FrameChars frame = SingleFrame;
  MenuColours colours;
  std::string header;
};

struct MenuItemSpec {
  std::string caption;
  // Vertical list: the row inside the frame (1 = first). Horizontal list:
  // the column inside the frame where the caption starts (1 = first).
  int position = 1;
  int select_position = 1;  // 1-based index of the selection character in the caption; 0 = none
  uint32_t id = 0;
  std::string help;
};

// A choice: the identifier of the item highlighted when it ended, and the
// key that ended it in the menu's key form (13 Enter, also for an item
// picked by its letter or the mouse; 27 Esc at the top list; a select key
// as itself). Key 0: the menu could not be shown.
struct MenuChoice {
  uint32_t id = 0;
  uint16_t key = 0;
  friend constexpr bool operator==(const MenuChoice&, const MenuChoice&) = default;
};

// The lists that were open, from the top list down, each with the item it
// had highlighted.
class MenuPath {
 public:
  bool Empty() const { return steps_.empty(); }
  void Clear() { steps_.clear(); }
  size_t Depth() const { return steps_.size(); }

 private:
  friend class PullDownMenu;
  struct Step {
    int list = 0;
    int item = 0;
  };
  std::vector<Step> steps_;
};

enum class MenuBuildError {
  None,
  NoList,              // an item, or the end of a list, with no list being built
  SubListWithoutItem,  // a sub-list where the current list has no item to hang it on
  ItemHasSubList,      // a second sub-list under the same item
  BadPosition,         // an item position below 1
  DoesNotFit,          // a list's frame would not lie on the screen
  Unfinished,          // lists still open when building ended
  AlreadyBuilt,
};

}  // namespace zv::toolkit
