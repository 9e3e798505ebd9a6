// A small stand-in for the virtual PC, with just what the toolkit calls:
// 1 MiB of memory, the video BIOS cursor and mode calls, a keyboard and a
// mouse fed from a script, the BIOS wait advancing a clock, the speaker
// ports, and the idle call (int 2Fh AX=1680h), where the next scripted
// event arrives. An idle call with nothing left to feed fails the test.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "lowlevel/platform.h"

namespace zv::toolkit::testing {

class FakePc : public Platform {
 public:
  FakePc();

  // The script.
  FakePc& Key(uint16_t code);
  FakePc& Keys(std::initializer_list<uint16_t> codes);
  // Printable characters, each as its own key (scan code 00h).
  FakePc& Type(std::string_view text);
  FakePc& Click(int column, int row, uint8_t buttons = 0x01);
  // A key already in the BIOS buffer, typed before the program looked.
  FakePc& TypeAhead(uint16_t code) {
    key_buffer_.push_back(code);
    return *this;
  }
  size_t Pending() const { return script_.size(); }

  // What happened.
  int waits = 0;                              // idle calls
  std::vector<std::vector<uint8_t>> pages;    // the text page at every idle call
  std::vector<uint32_t> tones_hz;             // every tone the speaker started
  uint64_t elapsed_us = 0;                    // time spent in BIOS waits
  int mouse_resets = 0;

  // The machine as set up.
  bool mouse_present = true;
  bool allow_exhaustion = false;  // an idle call with an empty script ends the run quietly
  uint8_t video_mode = 0x03;
  uint16_t cursor_shape = 0x0607;
  uint16_t cursor_position = 0;   // BIOS form: row high, column low, 0-based
  int mouse_column = 1;
  int mouse_row = 1;

  // Reading the screen (1-based).
  std::string Text(int row, int column, int count) const;
  std::string Row(int row) const { return Text(row, 1, 80); }
  uint8_t Char(int column, int row) const;
  uint8_t Attr(int column, int row) const;
  std::vector<uint8_t> Page() const;
  void FillPage(uint8_t character, uint8_t attribute);
  // A page of distinct bytes, so that a restore that misses one shows.
  void PatternPage();

  // Platform.
  void Interrupt(uint8_t vector, Registers& regs) override;
  void CallFarWithFlags(FarAddress, Registers&) override {}
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
  FarAddress InstallProgramHandler(ProgramHandler) override { return {}; }
  uint8_t InByte(uint16_t port) override;
  uint16_t InWord(uint16_t port) override { return InByte(port); }
  void OutByte(uint16_t port, uint8_t value) override;
  void OutWord(uint16_t port, uint16_t value) override { OutByte(port, static_cast<uint8_t>(value)); }
  uint8_t ReadByte(FarAddress at) override { return memory_[at.Linear() & 0xFFFFF]; }
  void WriteByte(FarAddress at, uint8_t value) override { memory_[at.Linear() & 0xFFFFF] = value; }
  void ReadBlock(FarAddress at, std::span<uint8_t> into) override;
  void WriteBlock(FarAddress at, std::span<const uint8_t> from) override;
  uint16_t ProgramDataSegment() const override { return 0x1000; }

 private:
  struct Step {
    bool click = false;
    uint16_t key = 0;
    int column = 1, row = 1;
    uint8_t buttons = 0;
  };
  void Video(Registers& r);
  void Keyboard(Registers& r);
  void MouseDriver(Registers& r);
  void Idle();

  std::vector<uint8_t> memory_;
  std::deque<Step> script_;
  std::deque<uint16_t> key_buffer_;
  uint8_t buttons_ = 0;
  bool buttons_seen_ = false;  // the driver has reported the buttons down once
  uint8_t port61_ = 0;
  uint16_t divisor_ = 0;
  int divisor_bytes_ = 0;
};

}  // namespace zv::toolkit::testing
