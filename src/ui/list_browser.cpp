/*
 * Shows the toolkit's pick list again and again until a selection, a leave, a failed showing or a
 * negative result from the owner ends the run. Each round calls Prepare, builds a new request,
 * shows it, stores the position and passes other commands to ProcessCommand. The key table and
 * mouse option belong to the shared toolkit, so the constructor saves them and the destructor
 * restores them.
 */
#include "ui/list_browser.h"

#include <utility>

#include "lowlevel/dos_runtime.h"

namespace zv::ui {
namespace {

constexpr uint16_t NoItemSourceError = 216;

}  // namespace

ListBrowser::ListBrowser(ScreenPart& program, BrowserWindow window, BrowserItemSource items)
    : program_(program), window_(std::move(window)), items_(std::move(items)) {
  toolkit::PickList& pick = kit().pick_list();
  // Saved before the owner can bind a key, since binding comes after construction.
  saved_keys_ = pick.Keys().Bytes();
  saved_mouse_option_ = pick.MouseOption();
  if (kit().mouse().Present()) {
    pick.SetMouseOption(toolkit::PickMouse::KeysAndMouse);
    kit().mouse().InstallEventHandler();
  }
}

ListBrowser::~ListBrowser() {
  toolkit::PickList& pick = kit().pick_list();
  pick.Keys().SetBytes(saved_keys_);
  pick.SetMouseOption(saved_mouse_option_);
}

toolkit::PickRequest ListBrowser::Request() const {
  toolkit::PickRequest request;
  request.items = items_;
  request.count = item_count_;
  request.area = window_.area;
  request.framed = window_.framed;
  // A shorter or empty header passes whole; a longer one loses its end.
  request.header = window_.header.substr(0, BrowserHeaderMax);
  request.colours = window_.colours;
  request.shadow = window_.shadow;
  return request;
}

int32_t ListBrowser::Run() {
  // A browser without texts is the owner's mistake, not the user's: the run
  // time's way of stopping on it, which the main line reports and ends.
  if (!items_) throw lowlevel::RunTimeError(NoItemSourceError);
  // Clears what an earlier run left: a negative value still here would end the loop after the
  // first owner's command.
  result_ = 0;
  uint8_t command = 0;
  do {
    Prepare();
    // Prepare may have changed anything the request is made of.
    toolkit::PickPosition position{current_, first_shown_};
    const toolkit::PickOutcome outcome = kit().pick_list().Show(Request(), position);
    if (outcome.status == toolkit::PickStatus::CannotShow) {
      // Leaves the loop with the highlight and top row of the last successful showing untouched.
      result_ = NoItemSelected;
      break;
    }
    // Stored before the command is handled, so that Current() in ProcessCommand names the item it
    // was given on.
    current_ = position.current;
    first_shown_ = position.first;
    command = outcome.command;
    if (command == toolkit::CommandByte(toolkit::PickCommand::Select)) {
      result_ = current_;
    } else if (command == toolkit::CommandByte(toolkit::PickCommand::Leave)) {
      result_ = NoItemSelected;
    } else {
      // Zero or a positive result set in here does not end the run; the final select or leave
      // overwrites it.
      ProcessCommand(command);
    }
  } while (command != toolkit::CommandByte(toolkit::PickCommand::Leave) &&
           command != toolkit::CommandByte(toolkit::PickCommand::Select) && result_ >= 0);
  return result_;
}

}  // namespace zv::ui
