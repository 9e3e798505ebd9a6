/*
 * Answers the toolkit's interrupts and port accesses from plain member variables, so that a test
 * can set the machine up and read back what was done to it. Interrupt hands each call to a handler
 * by vector. Scripted steps stay in script_ until Idle moves them, one a call, into the key buffer
 * or the mouse state, where the keyboard and mouse handlers find them. Code that polls without
 * idling therefore never sees scripted input. Calls outside the supported set fail the test.
 */
#include "fake_pc.h"

#include <gtest/gtest.h>

namespace zv::toolkit::testing {

namespace {
constexpr uint32_t Page0 = 0xB8000;
}

FakePc::FakePc() : memory_(0x100000, 0) { FillPage(' ', 0x07); }

FakePc& FakePc::Key(uint16_t code) {
  script_.push_back(Step{false, code});
  return *this;
}

FakePc& FakePc::Keys(std::initializer_list<uint16_t> codes) {
  for (uint16_t c : codes) Key(c);
  return *this;
}

FakePc& FakePc::Type(std::string_view text) {
  // Going through uint8_t keeps a character above 7Fh from being sign-extended where char is
  // signed: C9h becomes key 00C9h, not FFC9h.
  for (char c : text) Key(static_cast<uint8_t>(c));
  return *this;
}

FakePc& FakePc::Click(int column, int row, uint8_t buttons) {
  script_.push_back(Step{true, 0, column, row, buttons});
  return *this;
}

std::string FakePc::Text(int row, int column, int count) const {
  std::string s;
  for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(Char(column + i, row)));
  return s;
}

// Two bytes a cell, 80 cells a row, counted from 1: column 3 of row 3 is at (2 * 80 + 2) * 2 =
// 324. The attribute follows its character.
uint8_t FakePc::Char(int column, int row) const { return memory_[Page0 + ((row - 1) * 80 + column - 1) * 2]; }
uint8_t FakePc::Attr(int column, int row) const { return memory_[Page0 + ((row - 1) * 80 + column - 1) * 2 + 1]; }

std::vector<uint8_t> FakePc::Page() const {
  return std::vector<uint8_t>(memory_.begin() + Page0, memory_.begin() + Page0 + 4000);
}

void FakePc::FillPage(uint8_t character, uint8_t attribute) {
  for (uint32_t i = 0; i < 4000; i += 2) {
    memory_[Page0 + i] = character;
    memory_[Page0 + i + 1] = attribute;
  }
}

void FakePc::PatternPage() {
  // Steps of 7 modulo 256 do not repeat within the 160 bytes of a row. Bytes 256 apart would be
  // equal but for the row number, which differs by 1 or 2 there.
  for (uint32_t i = 0; i < 4000; ++i) memory_[Page0 + i] = static_cast<uint8_t>((i * 7 + i / 160) & 0xFF);
}

void FakePc::ReadBlock(FarAddress at, std::span<uint8_t> into) {
  // The mask is applied to each byte, so a block that runs past FFFFFh goes on at address 0.
  for (size_t i = 0; i < into.size(); ++i) into[i] = memory_[(at.Linear() + i) & 0xFFFFF];
}

void FakePc::WriteBlock(FarAddress at, std::span<const uint8_t> from) {
  for (size_t i = 0; i < from.size(); ++i) memory_[(at.Linear() + i) & 0xFFFFF] = from[i];
}

void FakePc::Interrupt(uint8_t vector, Registers& r) {
  switch (vector) {
    case 0x10: Video(r); break;
    case 0x16: Keyboard(r); break;
    case 0x33: MouseDriver(r); break;
    case 0x15:
      if (r.ah() == 0x86) {
        // CX is the high word of the microseconds: CX=1, DX=24F8h is 75'000. It is widened before
        // the shift because a promoted int would overflow from 8000h up.
        elapsed_us += (uint32_t{r.cx} << 16) | r.dx;
        r.SetCarry(false);
      }
      break;
    case 0x2F:
      if (r.ax == 0x1680) Idle();
      break;
    default:
      ADD_FAILURE() << "unexpected interrupt " << std::hex << int{vector};
  }
}

void FakePc::Video(Registers& r) {
  switch (r.ah()) {
    case 0x00:
      video_mode = r.al() & 0x7F;
      FillPage(' ', 0x07);
      cursor_position = 0;
      cursor_shape = 0x0607;
      break;
    case 0x01: cursor_shape = r.cx; break;
    case 0x02: cursor_position = r.dx; break;
    case 0x03:
      r.cx = cursor_shape;
      r.dx = cursor_position;
      break;
    case 0x0F:
      r.set_al(video_mode);
      r.set_ah(80);
      r.set_bh(0);
      break;
    default:
      ADD_FAILURE() << "unexpected int 10h function " << std::hex << int{r.ah()};
  }
}

void FakePc::Keyboard(Registers& r) {
  switch (r.ah()) {
    case 0x00:
      if (key_buffer_.empty()) {
        ADD_FAILURE() << "int 16h AH=00h with no key waiting: it would block";
        throw MachineHalt(MachineHalt::Reason::InputExhausted);
      }
      r.ax = key_buffer_.front();
      key_buffer_.pop_front();
      break;
    // Only a look: the key stays in the buffer for AH=00h to take. A set zero flag means that none
    // is waiting, and AX is then left as it was.
    case 0x01:
      if (key_buffer_.empty()) {
        r.flags |= FlagZero;
      } else {
        r.flags &= static_cast<uint16_t>(~FlagZero);
        r.ax = key_buffer_.front();
      }
      break;
    default:
      ADD_FAILURE() << "unexpected int 16h function " << std::hex << int{r.ah()};
  }
}

void FakePc::MouseDriver(Registers& r) {
  switch (r.ax) {
    case 0x0000:
      ++mouse_resets;
      r.ax = mouse_present ? 0xFFFF : 0x0000;
      r.bx = mouse_present ? 2 : 0;
      break;
    case 0x0003:
      // The driver counts 8 units to a text cell from 0, so column 30 is reported as 232.
      r.cx = static_cast<uint16_t>((mouse_column - 1) * 8);
      r.dx = static_cast<uint16_t>((mouse_row - 1) * 8);
      r.bx = buttons_;
      if (buttons_ != 0) buttons_seen_ = true;
      break;
    default:
      ADD_FAILURE() << "unexpected int 33h function " << std::hex << r.ax;
  }
}

// The page is recorded before any input is delivered, so each entry in pages shows what the
// program had drawn when it began to wait.
void FakePc::Idle() {
  ++waits;
  pages.push_back(Page());
  // A button that the program has seen down is let go before anything
  // else happens: a click is a press and a release.
  if (buttons_ != 0 && buttons_seen_) {
    buttons_ = 0;
    buttons_seen_ = false;
    return;
  }
  if (script_.empty()) {
    // A key not yet read or a button still down is input the program can still find, so the run is
    // not over yet.
    if (!key_buffer_.empty() || buttons_ != 0) return;
    if (!allow_exhaustion) ADD_FAILURE() << "the program waits for input and the script is used up";
    throw MachineHalt(MachineHalt::Reason::InputExhausted);
  }
  // A button that was never polled does not hold the script up: the next idle call simply goes on
  // to the following step.
  const Step step = script_.front();
  script_.pop_front();
  if (step.click) {
    mouse_column = step.column;
    mouse_row = step.row;
    buttons_ = step.buttons;
    buttons_seen_ = false;
  } else {
    key_buffer_.push_back(step.key);
  }
}

uint8_t FakePc::InByte(uint16_t port) { return port == 0x61 ? port61_ : 0xFF; }

void FakePc::OutByte(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    divisor_bytes_ = 0;
  } else if (port == 0x42) {
    // The low byte comes first, then the high byte. A9h and 04h make 04A9h = 1193, which is a tone
    // of 1000 Hz.
    divisor_ = divisor_bytes_ == 0 ? value : static_cast<uint16_t>(divisor_ | (value << 8));
    ++divisor_bytes_;
  } else if (port == 0x61) {
    const bool was_on = (port61_ & 0x03) == 0x03;
    port61_ = value;
    // Only the change to both low bits set counts as a new tone, so writing port 61h again while
    // it sounds adds nothing. The zero test also guards the division.
    if (!was_on && (value & 0x03) == 0x03 && divisor_ != 0) tones_hz.push_back(1'193'182 / divisor_);
  }
}

}  // namespace zv::toolkit::testing
