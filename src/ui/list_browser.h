// The list browser: a scrollable list in a window, on the toolkit's pick
// list. The owner supplies the item texts and derives from the browser to
// see the commands it binds itself; the browser shows the list again after
// each of them, the highlight where it was, until the user selects an item
// or leaves.
//
// An owner makes its browser with the window and the item texts, binds its
// command keys in the toolkit's pick-list key table, and calls Run; the
// browser's end puts the key table back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolkit/toolkit.h"
#include "ui/screen_part.h"

namespace zv::ui {

// The text of item `item` (from 1). The toolkit asks for the highlighted
// item last in every redraw, and says which one it is, so an owner can
// draw details of it beside the list from here.
using BrowserItemSource = toolkit::PickItemSource;

// What Run returns when the user left without selecting, or the list could
// not be shown.
inline constexpr int32_t NoItemSelected = -1;
inline constexpr size_t BrowserHeaderMax = 255;

// The list's window.
struct BrowserWindow {
  // Corners; `bottom` is the lowest row allowed: the toolkit makes the
  // window no taller than the items need.
  toolkit::Rect area;
  bool framed = true;
  std::string header = " BROWSER ";
  toolkit::PickColours colours;
  bool shadow = false;
};

class ListBrowser {
 public:
  // Saves the toolkit's pick-list key table and mouse option, and with a
  // mouse present lets the pick list read it. The highlight starts on the
  // first item.
  ListBrowser(ScreenPart& program, BrowserWindow window, BrowserItemSource items);
  // Puts the pick-list key table back byte for byte, and its mouse option,
  // as the browser found them: keys the owner bound go away.
  virtual ~ListBrowser();
  ListBrowser(const ListBrowser&) = delete;
  ListBrowser& operator=(const ListBrowser&) = delete;

  // The number of the selected item (0 when Enter was pressed on a list
  // without items), or NoItemSelected, or the negative result an owner's
  // ProcessCommand set. Ends the program with run-time error 216 when there
  // are no item texts.
  int32_t Run();

  int32_t ItemCount() const { return item_count_; }
  void SetItemCount(int32_t count) { item_count_ = count; }
  // The highlighted item, kept from one showing to the next.
  int32_t Current() const { return current_; }

 protected:
  // Called with every command that ends a showing and is neither select
  // nor leave.
  virtual void ProcessCommand(uint8_t /*command*/) {}
  // Called before every showing; the place to set the item count.
  virtual void Prepare() {}
  // From ProcessCommand: a negative result ends Run with it.
  void SetResult(int32_t result) { result_ = result; }

  ScreenPart& program() { return program_; }
  toolkit::Toolkit& kit() { return program_.kit; }

 private:
  toolkit::PickRequest Request() const;

  ScreenPart& program_;
  BrowserWindow window_;
  BrowserItemSource items_;
  int32_t item_count_ = 0;
  int32_t current_ = 0;
  // The item in the window's top row, kept with the highlight so that a
  // list shown again after an owner's command does not scroll under the
  // user.
  int32_t first_shown_ = 0;
  int32_t result_ = 0;
  toolkit::PickKeyBytes saved_keys_{};
  uint8_t saved_mouse_option_ = 0;
};

}  // namespace zv::ui
