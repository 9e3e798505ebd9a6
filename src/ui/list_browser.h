// The list browser: a scrollable list in a window, on the toolkit's pick
// list. The owner supplies the item texts and derives from the browser to
// see the commands it binds itself; the browser shows the list again after
// each of them, the highlight where it was, until the user selects an item
// or leaves.
//
// An owner's sequence: Init (its own, which calls this one), set Header,
// bind its command keys in the toolkit's pick-list key table,
// SetItemSource, SetColours, Run, Done.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/toolkit/toolkit.h"
#include "ui/screen_part.h"

namespace zv::ui {

// The text of item `item` (from 1). The toolkit asks for the highlighted
// item last in every redraw, and says which one it is, so an owner can
// draw details of it beside the list from here.
using BrowserItemSource = toolkit::PickItemSource;
// For owners that only need the text.
using BrowserItemText = std::function<std::string(int32_t item)>;

// What Run returns when the user left without selecting, or the list could
// not be shown.
inline constexpr int32_t NoItemSelected = -1;
inline constexpr size_t BrowserHeaderMax = 255;

class ListBrowser {
 public:
  // Not yet initialised: Run returns NoItemSelected until Init.
  explicit ListBrowser(ScreenPart& program);
  ListBrowser(const ListBrowser&) = delete;
  ListBrowser& operator=(const ListBrowser&) = delete;

  // The operations in the order of the object's table of operations.
  // Called with every command that ends a showing and is neither select
  // nor leave. Setting Result negative here ends Run with it.
  virtual void ProcessCommand(uint8_t command);
  // Called before every showing; the place to set ItemCount.
  virtual void Prepare();
  // Puts the toolkit's pick-list key table back byte for byte, and its
  // mouse option, as Init found them: keys the owner bound go away. After
  // it Run returns NoItemSelected until Init is called again.
  virtual void Done();
  // An owner that skipped Done still gets the toolkit back as Init found
  // it: the base Done runs here. A derived Done's own work does not (the
  // derived part is gone by then); a derived type that needs it calls it
  // from its own destructor.
  virtual ~ListBrowser();

  // Header back to " BROWSER ", no item source, the highlight to start on
  // the first item. Saves the toolkit's pick-list key table and mouse
  // option for Done, and with a mouse present lets the pick list read it.
  void Init(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t framed);
  void SetItemSource(BrowserItemSource source);
  void SetItemSource(BrowserItemText text);
  void SetColours(uint8_t window, uint8_t frame, uint8_t header, uint8_t highlight, uint8_t normal,
                  uint8_t marks, uint8_t empty);
  // The number of the selected item (0 when Enter was pressed on a list
  // without items), or NoItemSelected, or the negative Result an owner's
  // ProcessCommand set. Ends the program with run-time error 216 when no
  // item source has been set.
  int32_t Run();

  // Fields, in the object's order.
  // Window, frame and header, then the list's four in the toolkit's order
  // (highlight, normal, scroll marks, empty list).
  std::array<uint8_t, 7> Colours;
  int32_t ItemCount = 0;
  int32_t Current = 0;  // the highlighted item, kept from one showing to the next
  int32_t Result = 0;
  std::string Header;
  // Bottom is the lowest row allowed: the toolkit makes the window no
  // taller than the items need.
  uint8_t Left = 1;
  uint8_t Top = 1;
  uint8_t Right = 80;
  uint8_t Bottom = 25;
  uint8_t Framed = 0;
  bool Shadowed = false;  // the list's window casts the toolkit's shadow
  BrowserItemSource ItemSource;
  bool Active = false;
  toolkit::PickKeyBytes SavedKeyTable{};
  uint8_t SavedMouseMode = 0;
  // The item in the window's top row, kept with Current so that a list
  // shown again after an owner's command does not scroll under the user.
  int32_t FirstShown = 0;

 protected:
  ScreenPart& program() { return program_; }
  toolkit::Toolkit& kit() { return program_.kit; }

 private:
  toolkit::PickRequest Request() const;

  ScreenPart& program_;
  bool restore_due_ = false;  // Init has saved the toolkit's state and no Done has put it back
};

}  // namespace zv::ui
