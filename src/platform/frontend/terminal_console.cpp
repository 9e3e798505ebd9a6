#include "platform/frontend/terminal_console.h"

#define _XOPEN_SOURCE_EXTENDED 1
#include <langinfo.h>
#include <ncursesw/curses.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/charset/cp866.h"
#include "platform/frontend/bios_keys.h"
#include "platform/frontend/terminal_colours.h"
#include "platform/frontend/terminal_keys.h"

namespace zv::frontend {
namespace {

constexpr int PageColumns = 80;
constexpr int PageRows = 25;
// Long enough to take a terminal's Esc sequence in one piece, short enough
// that a lone Esc closes a window without a noticeable pause.
constexpr int EscDelayMs = 25;
// Waits are cut into slices this long so that a signal or a resize is seen
// promptly even where a read is restarted after the signal.
constexpr int SliceMs = 50;
constexpr auto BellInterval = std::chrono::milliseconds(250);
// A program that looks for a key between the files of a check looks many
// thousand times a second, and each look at the terminal is a call into the
// host; after a look that found nothing the next one waits this long, which
// no typist notices.
constexpr auto KeyLookInterval = std::chrono::milliseconds(1);

// ncurses draws wide characters only under a UTF-8 locale; a host left in
// the C locale still gets the box drawing through C.UTF-8. Only the
// character type is taken from the user, so that nothing else in the run
// (number formats, collation) depends on the host's language.
void UseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

TerminalConsole::TerminalConsole(const InterruptGuard&, FILE* in, FILE* out, const char* terminal_type) {
  UseUtf8Locale();
  terminal_ = newterm(terminal_type, out, in);
  if (terminal_ == nullptr) throw std::runtime_error("cannot use this terminal (is TERM set?)");
  set_term(terminal_);
  // Without cursor addressing (TERM=dumb, a printing terminal) every cell
  // would be drawn blind; better to say so and let the run go headless.
  const char* address = tigetstr(const_cast<char*>("cup"));
  if (address == nullptr || address == reinterpret_cast<const char*>(-1)) {
    const std::string name = termname() ? termname() : "?";
    endwin();
    delscreen(terminal_);
    terminal_ = nullptr;
    throw std::runtime_error("the terminal \"" + name + "\" cannot place the cursor");
  }
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(EscDelayMs);
  // Releases are asked for too although only presses become clicks: when a
  // press and its release arrive together, ncurses keeps the press only if
  // it was told to report both.
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON3_PRESSED | BUTTON3_RELEASED |
                BUTTON3_CLICKED,
            nullptr);
  mouseinterval(0);
  if (has_colors()) {
    start_color();
    colours_ = true;
  }
  Layout();
  erase();
  refresh();
}

TerminalConsole::~TerminalConsole() { Restore(); }

void TerminalConsole::Restore() {
  if (terminal_ == nullptr) return;
  mousemask(0, nullptr);
  curs_set(1);
  endwin();
  delscreen(terminal_);
  terminal_ = nullptr;
}

std::optional<pc::InputEvent> TerminalConsole::NextInput(int block_ms) {
  if (block_ms == 0 && pending_.empty() && std::chrono::steady_clock::now() - last_empty_look_ < KeyLookInterval) {
    return std::nullopt;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(block_ms, 0));
  while (pending_.empty() && terminal_ != nullptr && !InterruptSignalled()) {
    int slice = SliceMs;
    if (block_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      slice = static_cast<int>(std::clamp<int64_t>(left.count(), 0, SliceMs));
    }
    const bool read = ReadOne(slice);
    if (!read && block_ms >= 0 && std::chrono::steady_clock::now() >= deadline) break;
  }
  if (pending_.empty()) {
    if (block_ms == 0) last_empty_look_ = std::chrono::steady_clock::now();
    return std::nullopt;
  }
  pc::InputEvent event = pending_.front();
  pending_.pop_front();
  return event;
}

bool TerminalConsole::ReadOne(int wait_ms) {
  timeout(wait_ms);
  wint_t key = 0;
  const int result = get_wch(&key);
  if (result == ERR) return false;
  Translate(result, static_cast<unsigned>(key));
  return true;
}

void TerminalConsole::Push(uint16_t key) { pending_.push_back(pc::KeyEvent(key)); }

void TerminalConsole::Translate(int result, unsigned key) {
  if (result == KEY_CODE_YES) {
    if (key == KEY_RESIZE) {
      Layout();
      if (!HasRoom()) WaitForRoom();
      Redraw();
    } else if (key == KEY_MOUSE) {
      TranslateMouse();
    } else if (IsResetKey(static_cast<int>(key))) {
      pc::InputEvent reset;
      reset.kind = pc::InputEvent::Kind::Reset;
      pending_.push_back(reset);
    } else if (auto bios = KeyForCursesKey(static_cast<int>(key))) {
      Push(*bios);
    }
    return;
  }
  if (key == 0x1B) {
    // A terminal sends Alt-letter as Esc and the letter together, so the
    // letter is already waiting; a lone Esc has nothing behind it.
    timeout(0);
    wint_t next = 0;
    const int second = get_wch(&next);
    if (second == OK) {
      if (auto alt = AltKeyForLetter(static_cast<char32_t>(next))) return Push(*alt);
    }
    Push(KeyEsc);
    if (second != ERR) Translate(second, static_cast<unsigned>(next));
    return;
  }
  if (auto bios = KeyForCharacter(static_cast<char32_t>(key))) Push(*bios);
}

// One KEY_MOUSE may stand for several events that arrived together (a
// press and its release); getmouse hands them out newest first.
void TerminalConsole::TranslateMouse() {
  std::vector<MEVENT> events;
  MEVENT mouse{};
  while (getmouse(&mouse) == OK) events.push_back(mouse);
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    uint8_t buttons = 0;
    if (it->bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) buttons |= 1;
    if (it->bstate & (BUTTON3_PRESSED | BUTTON3_CLICKED)) buttons |= 2;
    const int column = it->x - origin_column_ + 1;
    const int row = it->y - origin_row_ + 1;
    if (buttons == 0 || column < 1 || column > PageColumns || row < 1 || row > ShownRows()) continue;
    pc::InputEvent event;
    event.kind = pc::InputEvent::Kind::Mouse;
    event.buttons = buttons;
    event.column = static_cast<uint8_t>(column);
    event.row = static_cast<uint8_t>(row);
    pending_.push_back(event);
  }
}

// 80 x 24, the default of xterm and GNOME Terminal, shows rows 1-24; the
// program's bottom row is then out of sight (see HidRowWithText).
bool TerminalConsole::HasRoom() const { return COLS >= PageColumns && LINES >= PageRows - 1; }

int TerminalConsole::ShownRows() const { return std::min(LINES, PageRows); }

void TerminalConsole::Layout() {
  origin_row_ = std::max(0, (LINES - PageRows) / 2);
  origin_column_ = std::max(0, (COLS - PageColumns) / 2);
}

// Drawing a page into a terminal too small for it would wrap and scroll it
// into garbage; the program is held instead until the user makes room. Keys
// pressed meanwhile are dropped: the user could not see what they would do.
void TerminalConsole::WaitForRoom() {
  while (!HasRoom() && !InterruptSignalled()) {
    const std::string size = "This one is " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".";
    const char* lines[] = {"Zelvanic needs a terminal", "of at least 80 x 24.", size.c_str(),
                           "Enlarge it to go on,", "or press Ctrl-C to stop."};
    erase();
    attrset(A_NORMAL);
    for (int i = 0; i < 5 && i < LINES; ++i) mvaddnstr(i, 0, lines[i], COLS);
    curs_set(0);
    refresh();
    timeout(SliceMs * 2);
    wint_t key = 0;
    if (get_wch(&key) == KEY_CODE_YES && key == KEY_RESIZE) Layout();
  }
  erase();
  shown_valid_ = false;
}

void TerminalConsole::Show(const pc::ScreenView& screen, pc::ShowReason) {
  if (terminal_ == nullptr) return;
  if (!HasRoom()) WaitForRoom();
  Draw(screen);
}

void TerminalConsole::Draw(const pc::ScreenView& screen) {
  const size_t bytes = std::min(screen.cells.size(), PageBytes);
  for (size_t at = 0; at + 1 < bytes; at += 2) {
    const uint8_t character = screen.cells[at];
    const uint8_t attribute = screen.cells[at + 1];
    if (shown_valid_ && shown_[at] == character && shown_[at + 1] == attribute) continue;
    shown_[at] = character;
    shown_[at + 1] = attribute;
    const int cell = static_cast<int>(at / 2);
    DrawCell(cell / PageColumns, cell % PageColumns, character, attribute);
  }
  shown_valid_ = bytes == PageBytes;
  if (ShownRows() < PageRows && bytes == PageBytes) {
    for (size_t at = (PageRows - 1) * PageColumns * 2; at < PageBytes; at += 2) {
      const uint8_t c = screen.cells[at];
      if (c != ' ' && c != 0x00 && c != 0xFF) hid_row_with_text_ = true;
    }
  }
  cursor_column_ = screen.cursor_column;
  cursor_row_ = screen.cursor_row;
  cursor_visible_ = screen.cursor_visible;
  PlaceCursor();
  refresh();
}

// After a resize the terminal has lost the page; it is drawn again from the
// copy of what was last shown.
void TerminalConsole::Redraw() {
  if (!HasRoom()) return;
  erase();
  for (size_t at = 0; at < PageBytes; at += 2) {
    const int cell = static_cast<int>(at / 2);
    DrawCell(cell / PageColumns, cell % PageColumns, shown_[at], shown_[at + 1]);
  }
  PlaceCursor();
  refresh();
}

void TerminalConsole::PlaceCursor() {
  if (cursor_visible_ && cursor_column_ < PageColumns && cursor_row_ < ShownRows()) {
    curs_set(1);
    move(origin_row_ + cursor_row_, origin_column_ + cursor_column_);
  } else {
    curs_set(0);
  }
}

void TerminalConsole::DrawCell(int row, int column, uint8_t character, uint8_t attribute) {
  if (row >= ShownRows()) return;
  const wchar_t glyph[2] = {static_cast<wchar_t>(charset::Cp866Glyphs[character]), L'\0'};
  attr_t attributes = A_NORMAL;
  short pair = 0;
  if (colours_) {
    const CellStyle style = StyleForAttribute(attribute, COLORS, COLOR_PAIRS);
    pair = ColourPair(style.pair, style.foreground, style.background);
    if (style.bold) attributes |= A_BOLD;
    if (pair == 0 && style.background != 0) attributes |= A_REVERSE;
  } else {
    const MonochromeStyle style = MonochromeForAttribute(attribute);
    if (style.reverse) attributes |= A_REVERSE;
    if (style.bold) attributes |= A_BOLD;
  }
  if (attribute & 0x80) attributes |= A_BLINK;
  cchar_t cell{};
  setcchar(&cell, glyph, attributes, pair, nullptr);
  // The bottom-right cell of a terminal exactly 80 x 25 reports an error
  // (the cursor cannot move past it) although the character is drawn.
  mvadd_wch(origin_row_ + row, origin_column_ + column, &cell);
}

short TerminalConsole::ColourPair(short pair, short foreground, short background) {
  if (pair <= 0 || pair >= COLOR_PAIRS || static_cast<size_t>(pair) >= pairs_made_.size()) return 0;
  if (!pairs_made_[static_cast<size_t>(pair)]) {
    init_pair(pair, foreground, background);
    pairs_made_.set(static_cast<size_t>(pair));
  }
  return pair;
}

void TerminalConsole::Tone(uint32_t frequency_hz) {
  const bool starts = frequency_hz != 0 && !tone_on_;
  tone_on_ = frequency_hz != 0;
  if (!starts || terminal_ == nullptr) return;
  // Falling alarm tones arrive in quick succession; one bell stands for a
  // burst of them.
  const auto now = std::chrono::steady_clock::now();
  if (now - last_bell_ < BellInterval) return;
  last_bell_ = now;
  beep();
}

void TerminalConsole::Sleep(uint32_t ms) {
  while (ms > 0 && !InterruptSignalled()) {
    const uint32_t slice = std::min<uint32_t>(ms, SliceMs);
    napms(static_cast<int>(slice));
    ms -= slice;
  }
}

}  // namespace zv::frontend
