// What the virtual PC needs from whoever shows its screen and feeds its
// keyboard and mouse: a terminal, or a headless key script. The virtual PC
// owns the queue, the virtual clock and the timing of `wait:` steps; the
// console only supplies raw events and shows pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zv::pc {

struct InputEvent {
  // Reset: the machine's reset button, pressed when the event is made.
  enum class Kind { Key, Mouse, Wait, Reset };
  Kind kind = Kind::Key;
  uint16_t key = 0;      // BIOS key code (scan code high, character low): Enter 1C0Dh
  uint8_t buttons = 0;   // Mouse: bit 0 left, bit 1 right
  uint8_t column = 1;    // Mouse: 1-based screen position
  uint8_t row = 1;
  uint32_t wait_ms = 0;  // Wait: the next event arrives this much virtual time later
};

// A press of the key whose BIOS code is `key`.
inline InputEvent KeyEvent(uint16_t key) { return InputEvent{InputEvent::Kind::Key, key}; }

// A picture of the text screen: 25 rows x 80 cells of (character, attribute)
// in video-memory order, the cursor, and the adapter's current 8 x 16 font
// (256 glyphs x 16 rows) for front ends that draw pixels.
struct ScreenView {
  std::span<const uint8_t> cells;  // 4000 bytes from B800:0000
  uint8_t cursor_column = 0;       // 0-based
  uint8_t cursor_row = 0;
  bool cursor_visible = true;
  std::span<const uint8_t> font;   // 4096 bytes
};

enum class ShowReason {
  Working,   // the program is busy; a terminal may coalesce these. Headless,
             // at the first call into the BIOS or DOS after the text page
             // changed (each screen the program makes, once), with the
             // cells alone
  Blocking,  // the program now waits for input: a screen dump is due
  Final,     // the run has ended
};

class Console {
 public:
  virtual ~Console() = default;

  // True for a terminal: delays sleep for real. False when headless: delays
  // only advance the virtual clock.
  virtual bool Interactive() const = 0;

  // The next raw event. A terminal may wait up to `block_ms` for one;
  // headless returns the script's next event at once. std::nullopt: nothing
  // now (terminal) or the script is used up (headless, see Exhausted).
  virtual std::optional<InputEvent> NextInput(int block_ms) = 0;
  // Once true it stays true: a script does not grow.
  virtual bool Exhausted() const = 0;

  virtual void Show(const ScreenView& screen, ShowReason reason) = 0;

  // A tone started (frequency in Hz) or stopped (0). A terminal may ring its
  // bell; tones are also recorded by the virtual PC itself.
  virtual void Tone(uint32_t frequency_hz) = 0;

  // Real time passing in a terminal; headless consoles return at once.
  virtual void Sleep(uint32_t ms) = 0;

  // A signal that ends the run arrived: the virtual PC stops the run at its next
  // chance with MachineHalt(Interrupted).
  virtual bool InterruptRequested() const = 0;
};

}  // namespace zv::pc
