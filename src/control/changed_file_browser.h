// The browser of the changed-file list in the results review: the files by
// name in a list at the foot of the screen, and for the highlighted one a
// panel in the file-data window above it with its old and new length and
// fingerprint.
#pragma once

#include <cstdint>
#include <string>

#include "files/changed_files.h"
#include "platform/toolkit/rect.h"
#include "control/control_part.h"
#include "ui/list_browser.h"

namespace zv::control {

// The file-data window the panel is drawn in, frame included.
inline constexpr toolkit::Rect FileDataWindowRect{3, 3, 77, 15};
inline constexpr uint8_t FileDataWindowColour = 0x1F;  // white on blue
inline constexpr uint8_t FileDataHeaderColour = 0x1E;  // yellow on blue

// The list's window; the toolkit makes it shorter for a short list.
inline constexpr toolkit::Rect ChangedListRect{3, 16, 77, 22};

// Commands bound to Ins and Del. They are kept for actions on a listed
// file; for now they do nothing.
inline constexpr uint8_t InsertCommand = 14;
inline constexpr uint8_t DeleteCommand = 15;

// Panel colours.
inline constexpr uint8_t PanelColour = 0x1F;       // white on blue
inline constexpr uint8_t CounterColour = 0x4F;     // white on red
inline constexpr uint8_t PanelAlarmColour = 0x14;  // red on blue
// A file that grew by more than this is most likely a new version of the
// program rather than a virus, which adds far less: not shown as an alarm.
inline constexpr int64_t LargeGrowthBytes = 100000;

// "[07/12]": the item and the count, each with a leading 0 below 10,
// centred in 9 columns.
std::string PanelCounter(int32_t item, int32_t count);

// The panel for the file of item `item` of `count`: the counter on the
// list's top frame line, the lengths and fingerprints in the file-data
// window's first two rows (or that the file is gone).
void DrawChangedFilePanel(ui::ScreenPart& program, const files::ChangedFileEntry& entry, int32_t item, int32_t count);

class ChangedFileBrowser : public ui::ListBrowser {
 public:
  // In the list's window, with its header, its colours and its shadow; Ins
  // and Del bound for the browser's time. The list must be open; it stays
  // the caller's.
  ChangedFileBrowser(ControlPart& program, files::ChangedFileList& list);

 protected:
  void ProcessCommand(uint8_t command) override;
  // The count again before every showing.
  void Prepare() override;

 private:
  std::string ItemText(int32_t item, toolkit::PickRole role);

  files::ChangedFileList& list_;
};

}  // namespace zv::control
