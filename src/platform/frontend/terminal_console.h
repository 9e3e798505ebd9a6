// The console of an interactive run: the 80 x 25 text page in a terminal
// through ncurses, with its colours and cursor, the keyboard as BIOS key
// codes and the mouse buttons as clicks at a screen position.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>

#include "platform/frontend/interrupt_signal.h"
#include "platform/pc/console.h"

struct screen;  // ncurses' SCREEN, kept out of this header with its macros

namespace zv::frontend {

class TerminalConsole : public pc::Console {
 public:
  // Takes the terminal on `in` and `out` over, of type `terminal_type`
  // (nullptr: $TERM). The guard must already be installed, so that ncurses
  // leaves the signals that end a run to it. Throws std::runtime_error when the
  // terminal cannot be set up.
  explicit TerminalConsole(const InterruptGuard& guard, FILE* in = stdin, FILE* out = stdout,
                           const char* terminal_type = nullptr);
  // Gives the terminal back, whatever way the run ended.
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  bool Interactive() const override { return true; }
  std::optional<pc::InputEvent> NextInput(int block_ms) override;
  bool Exhausted() const override { return false; }
  void Show(const pc::ScreenView& screen, pc::ShowReason reason) override;
  void Tone(uint32_t frequency_hz) override;
  void Sleep(uint32_t ms) override;
  bool InterruptRequested() const override { return InterruptSignalled(); }

  // Gives the terminal back now (endwin); later calls do nothing. The
  // launcher calls it before it prints the last screen.
  void Restore();

  // The terminal had 24 lines, and the program's row 25 held text that was
  // therefore not shown.
  bool HidRowWithText() const { return hid_row_with_text_; }

 private:
  static constexpr size_t PageBytes = 80 * 25 * 2;

  // One raw read from ncurses, waiting at most `wait_ms`; false on timeout.
  bool ReadOne(int wait_ms);
  void Translate(int result, unsigned key);
  void Push(uint16_t key);
  void TranslateMouse();
  bool HasRoom() const;
  int ShownRows() const;
  void WaitForRoom();
  void Layout();
  void Draw(const pc::ScreenView& screen);
  void Redraw();
  void PlaceCursor();
  void DrawCell(int row, int column, uint8_t character, uint8_t attribute);
  short ColourPair(short pair, short foreground, short background);

  ::screen* terminal_ = nullptr;  // null once the terminal is given back
  bool colours_ = false;
  int origin_row_ = 0;     // where the page's top-left corner sits in the terminal
  int origin_column_ = 0;
  bool shown_valid_ = false;  // false: the terminal shows something else, draw every cell
  std::array<uint8_t, PageBytes> shown_{};
  uint8_t cursor_column_ = 0;
  uint8_t cursor_row_ = 0;
  bool cursor_visible_ = false;
  std::bitset<256> pairs_made_;
  std::deque<pc::InputEvent> pending_;
  bool hid_row_with_text_ = false;
  bool tone_on_ = false;
  std::chrono::steady_clock::time_point last_bell_{};
  std::chrono::steady_clock::time_point last_empty_look_{};  // a look without waiting that found nothing
};

}  // namespace zv::frontend
