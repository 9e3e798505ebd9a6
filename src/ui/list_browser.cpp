#include "ui/list_browser.h"

#include <utility>

#include "lowlevel/dos_runtime.h"

namespace zv::ui {

namespace {

constexpr uint16_t NoItemSourceError = 216;

constexpr std::array<uint8_t, 7> ToolkitColours() {
  const toolkit::PickColours c;
  return {c.window, c.frame, c.header, c.highlight, c.normal, c.marks, c.empty};
}

}  // namespace

ListBrowser::ListBrowser(ScreenPart& program) : Colours(ToolkitColours()), program_(program) {}

ListBrowser::~ListBrowser() {
  if (restore_due_) ListBrowser::Done();
}

void ListBrowser::ProcessCommand(uint8_t /*command*/) {}

void ListBrowser::Prepare() {}

void ListBrowser::Done() {
  Active = false;
  // Without an Init before it the saved copy is not the toolkit's table.
  if (!restore_due_) return;
  restore_due_ = false;
  toolkit::PickList& pick = kit().pick_list();
  pick.Keys().SetBytes(SavedKeyTable);
  pick.SetMouseOption(SavedMouseMode);
}

void ListBrowser::Init(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t framed) {
  Active = true;
  Header = " BROWSER ";
  Left = left;
  Top = top;
  Right = right;
  Bottom = bottom;
  Framed = framed;
  ItemSource = nullptr;
  Current = 0;
  FirstShown = 0;
  toolkit::PickList& pick = kit().pick_list();
  SavedKeyTable = pick.Keys().Bytes();
  SavedMouseMode = pick.MouseOption();
  restore_due_ = true;
  if (kit().mouse().Present()) {
    pick.SetMouseOption(toolkit::PickMouse::KeysAndMouse);
    kit().mouse().InstallEventHandler();
  }
}

void ListBrowser::SetItemSource(BrowserItemSource source) { ItemSource = std::move(source); }

void ListBrowser::SetItemSource(BrowserItemText text) {
  if (!text) {
    ItemSource = nullptr;
    return;
  }
  ItemSource = [text = std::move(text)](int32_t item, toolkit::PickRole) { return text(item); };
}

void ListBrowser::SetColours(uint8_t window, uint8_t frame, uint8_t header, uint8_t highlight, uint8_t normal,
                             uint8_t marks, uint8_t empty) {
  Colours = {window, frame, header, highlight, normal, marks, empty};
}

toolkit::PickRequest ListBrowser::Request() const {
  toolkit::PickRequest request;
  request.items = ItemSource;
  request.count = ItemCount;
  request.area = toolkit::Rect{Left, Top, Right, Bottom};
  request.framed = Framed != 0;
  request.shadow = Shadowed;
  request.header = Header.substr(0, BrowserHeaderMax);
  request.colours = {Colours[0], Colours[1], Colours[2], Colours[3], Colours[4], Colours[5], Colours[6]};
  return request;
}

int32_t ListBrowser::Run() {
  if (!Active) return NoItemSelected;
  // A browser without texts is the owner's mistake, not the user's: the run
  // time's way of stopping on it, which the main line reports and ends.
  if (!ItemSource) throw lowlevel::RunTimeError(NoItemSourceError);
  Result = 0;
  uint8_t command = 0;
  do {
    Prepare();
    // Prepare may have changed anything the request is made of.
    toolkit::PickPosition position{Current, FirstShown};
    const toolkit::PickOutcome outcome = kit().pick_list().Show(Request(), position);
    if (outcome.status == toolkit::PickStatus::CannotShow) {
      Result = NoItemSelected;
      break;
    }
    Current = position.current;
    FirstShown = position.first;
    command = outcome.command;
    if (command == toolkit::CommandByte(toolkit::PickCommand::Select)) {
      Result = Current;
    } else if (command == toolkit::CommandByte(toolkit::PickCommand::Leave)) {
      Result = NoItemSelected;
    } else {
      ProcessCommand(command);
    }
  } while (command != toolkit::CommandByte(toolkit::PickCommand::Leave) &&
           command != toolkit::CommandByte(toolkit::PickCommand::Select) && Result >= 0);
  return Result;
}

}  // namespace zv::ui
