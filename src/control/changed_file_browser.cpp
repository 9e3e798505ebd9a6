/*
 * Shows the changed files as a pick list and keeps a detail panel in step with the highlighted
 * one. Prepare takes the item count from the list; ItemText then supplies a line's text, reading
 * its record from the list at that moment. When the line asked for is the highlighted one,
 * ItemText also redraws the panel. The panel's fields go to fixed screen positions over the
 * previous file's, so they are padded or blanked to full width.
 */
#include "control/changed_file_browser.h"

#include <algorithm>
#include <limits>

#include "platform/toolkit/key_codes.h"
#include "platform/toolkit/text_strings.h"

namespace zv::control {
namespace {

constexpr int CounterRow = ChangedListRect.top;
constexpr int PanelLeft = 5;
constexpr int LengthRow = 4;
constexpr int CrcRow = 5;
constexpr int NewColumn = 31;
constexpr int RemarkColumn = 55;
constexpr int ValueWidth = 10;
constexpr int RemarkWidth = 21;
constexpr int CounterWidth = 9;
constexpr int DeletedWidth = 72;

// The list's colours: window, frame, header, then highlight, normal,
// scroll marks, empty list.
constexpr toolkit::PickColours ListColours{0x1F, 0x1F, 0x1E, 0x70, 0x1F, 0x1F, 0x1F};

ui::BrowserWindow ListWindow() {
  ui::BrowserWindow window;
  window.area = ChangedListRect;
  window.framed = true;
  window.header = " Results of check files ";
  window.colours = ListColours;
  window.shadow = true;
  return window;
}

// Pads 0 to 9 only: 7 becomes "07", 12 stays as it is, 100 keeps its three digits.
std::string TwoDigits(int32_t value) {
  const std::string text = toolkit::IntToText(value);
  return value >= 0 && value < 10 ? "0" + text : text;
}

// The added blanks wipe what a longer number left behind: 89 written bare over 1234567 would read
// 8934567.
std::string Value(std::string_view text) { return toolkit::PadRight(text, ValueWidth); }

}  // namespace

std::string PanelCounter(int32_t item, int32_t count) {
  return toolkit::Center("[" + TwoDigits(item) + "/" + TwoDigits(count) + "]", CounterWidth);
}

void DrawChangedFilePanel(ui::ScreenPart& program, const files::ChangedFileEntry& entry, int32_t item, int32_t count) {
  toolkit::Toolkit& kit = program.kit;
  kit.FastWrite(PanelCounter(item, count), CounterRow, PanelLeft, CounterColour);
  if (entry.Deleted) {
    kit.FastWrite(toolkit::Center("File is deleted!", DeletedWidth), LengthRow, PanelLeft, PanelColour);
    kit.FastWrite(std::string(DeletedWidth, ' '), CrcRow, PanelLeft, PanelColour);
    return;
  }
  kit.FastWrite("Old length:    " + Value(toolkit::LongToText(entry.OldSize)), LengthRow, PanelLeft, PanelColour);
  kit.FastWrite("New length:  " + Value(toolkit::LongToText(entry.NewSize)), LengthRow, NewColumn, PanelColour);
  // Wide enough that lengths from a damaged list cannot overflow.
  const int64_t growth = int64_t{entry.NewSize} - int64_t{entry.OldSize};
  // Going from 1000 to 1500 bytes shows "Difference +500" in the alarm colour. Growth of exactly
  // 100000 is still an alarm, 100001 is not. An unchanged or shorter length gets no remark.
  if (growth > 0) {
    kit.FastWrite("Difference +" + Value(toolkit::IntToText(growth)), LengthRow, RemarkColumn,
                  growth > LargeGrowthBytes ? PanelColour : PanelAlarmColour);
  } else {
    kit.FastWrite(std::string(RemarkWidth, ' '), LengthRow, RemarkColumn, PanelColour);
  }
  kit.FastWrite("Old CRC16:     " + Value(toolkit::HexWord(entry.OldCrc)), CrcRow, PanelLeft, PanelColour);
  kit.FastWrite("New CRC16:   " + Value(toolkit::HexWord(entry.NewCrc)), CrcRow, NewColumn, PanelColour);
  if (entry.OldCrc != entry.NewCrc) {
    kit.FastWrite("Changed CRC!   ", CrcRow, RemarkColumn, PanelAlarmColour);
  } else {
    kit.FastWrite(std::string(RemarkWidth, ' '), CrcRow, RemarkColumn, PanelColour);
  }
}

// The texts are read only while the browser runs, when the whole object is
// made.
ChangedFileBrowser::ChangedFileBrowser(ControlPart& program, files::ChangedFileList& list)
    : ui::ListBrowser(program, ListWindow(),
                      [this](int32_t item, toolkit::PickRole role) { return ItemText(item, role); }),
      list_(list) {
  toolkit::PickKeyTable& keys = kit().pick_list().Keys();
  keys.Add(toolkit::KeyIns, InsertCommand);
  keys.Add(toolkit::KeyDel, DeleteCommand);
}

void ChangedFileBrowser::ProcessCommand(uint8_t command) {
  // Taken without effect, so that Ins and Del do not ring the bell as other commands do here.
  if (command == InsertCommand || command == DeleteCommand) return;
  program().kit.crt().WriteLn("\x07");
}

void ChangedFileBrowser::Prepare() {
  const uint32_t records = list_.Count();
  // Capped before the cast: a count above 2147483647 would otherwise turn negative.
  SetItemCount(static_cast<int32_t>(std::min<uint32_t>(records, std::numeric_limits<int32_t>::max())));
}

std::string ChangedFileBrowser::ItemText(int32_t item, toolkit::PickRole role) {
  // Items count from 1 and records from 0, so item 1 reads record 0. An item outside the count
  // gives an empty text, with the list unread and the panel left alone.
  if (item < 1 || item > ItemCount()) return {};
  const files::ChangedFileEntry entry = list_.Read(static_cast<uint32_t>(item - 1));
  if (role == toolkit::PickRole::Highlighted) DrawChangedFilePanel(program(), entry, item, ItemCount());
  return entry.Path + " ";
}

}  // namespace zv::control
