// Small machines for the virtual PC's tests: a temporary machine folder
// with raw images whose every byte tells which sector it came from, and a
// console that plays a script and remembers what it was shown.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/machine_config.h"
#include "platform/pc/console.h"
#include "platform/pc/virtual_pc.h"

namespace zv::pc::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "zv-pc-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Byte i of sector `lba` of an image tagged `tag`.
inline uint8_t PatternByte(uint64_t lba, size_t i, uint8_t tag) {
  return static_cast<uint8_t>((lba * 31 + i * 7 + tag) ^ (lba >> 8));
}

inline std::vector<uint8_t> PatternSector(uint64_t lba, uint8_t tag = 0) {
  std::vector<uint8_t> sector(512);
  for (size_t i = 0; i < sector.size(); ++i) sector[i] = PatternByte(lba, i, tag);
  return sector;
}

inline void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An image of `bytes` bytes (a partial last sector allowed), patterned.
// `code` at the start of a sector that ends in the boot signature (or not).
inline std::vector<uint8_t> BootSector(const std::vector<uint8_t>& code, bool signature = true) {
  std::vector<uint8_t> sector(512, 0x00);
  std::copy(code.begin(), code.end(), sector.begin());
  if (signature) {
    sector[510] = 0x55;
    sector[511] = 0xAA;
  }
  return sector;
}

// One sector of an image file replaced in place.
inline void PutSector(const std::filesystem::path& image, uint64_t lba, const std::vector<uint8_t>& sector) {
  std::vector<uint8_t> bytes = ReadBytes(image);
  std::copy(sector.begin(), sector.end(), bytes.begin() + static_cast<std::ptrdiff_t>(lba * 512));
  WriteBytes(image, bytes);
}

inline void WriteImage(const std::filesystem::path& file, uint64_t bytes, uint8_t tag = 0) {
  std::vector<uint8_t> image(bytes);
  for (uint64_t i = 0; i < bytes; ++i) image[i] = PatternByte(i / 512, i % 512, tag);
  WriteBytes(file, image);
}

inline machine::DiskSettings HardDisk(const std::filesystem::path& image, uint16_t heads = 4, uint16_t sectors = 8) {
  machine::DiskSettings disk;
  disk.drive = 0x80;
  disk.image = image;
  disk.heads = heads;
  disk.sectors_per_track = sectors;
  return disk;
}

inline machine::DiskSettings Diskette(const std::filesystem::path& image) {
  machine::DiskSettings disk;
  disk.drive = 0x00;
  disk.image = image;
  disk.heads = 2;
  disk.sectors_per_track = 18;
  disk.ide = machine::IdePosition::None;
  return disk;
}

// One hard disk of 64 sectors (4 heads x 8 sectors, two cylinders) on the
// primary master, no diskette drive, drive C on an empty folder.
inline machine::MachineConfig SmallMachine(const TempFolder& folder) {
  machine::MachineConfig config;
  config.folder = folder.path();
  std::filesystem::create_directories(folder / "c");
  config.drives = {{'C', folder / "c"}};
  config.clock.start = "1999-12-07T10:00:00";
  WriteImage(folder / "hdd.img", 64 * 512);
  config.disks = {HardDisk(folder / "hdd.img")};
  return config;
}

inline InputEvent Key(uint16_t key) {
  InputEvent event;
  event.kind = InputEvent::Kind::Key;
  event.key = key;
  return event;
}

inline InputEvent Click(uint8_t column, uint8_t row, uint8_t buttons = 1) {
  InputEvent event;
  event.kind = InputEvent::Kind::Mouse;
  event.column = column;
  event.row = row;
  event.buttons = buttons;
  return event;
}

inline InputEvent ResetButton() {
  InputEvent event;
  event.kind = InputEvent::Kind::Reset;
  return event;
}

inline InputEvent Wait(uint32_t ms) {
  InputEvent event;
  event.kind = InputEvent::Kind::Wait;
  event.wait_ms = ms;
  return event;
}

class FakeConsole : public Console {
 public:
  bool interactive = false;
  bool interrupt = false;
  std::deque<InputEvent> script;
  std::vector<ShowReason> shows;
  std::vector<std::string> blocking_rows;  // the top text row at each Blocking show
  std::vector<uint32_t> tones;
  std::vector<int> input_blocks;           // block_ms of every NextInput call
  uint64_t slept_ms = 0;
  int interrupt_after_sleeps = -1;          // the user interrupts after this many sleeps

  bool Interactive() const override { return interactive; }
  std::optional<InputEvent> NextInput(int block_ms) override {
    input_blocks.push_back(block_ms);
    if (script.empty()) return std::nullopt;
    InputEvent event = script.front();
    script.pop_front();
    return event;
  }
  bool Exhausted() const override { return script.empty(); }
  void Show(const ScreenView& screen, ShowReason reason) override {
    shows.push_back(reason);
    if (reason != ShowReason::Blocking) return;
    std::string row;
    for (int column = 0; column < 80; ++column) row += static_cast<char>(screen.cells[column * 2]);
    blocking_rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  }
  void Tone(uint32_t frequency_hz) override { tones.push_back(frequency_hz); }
  void Sleep(uint32_t ms) override {
    slept_ms += ms;
    if (interrupt_after_sleeps > 0 && --interrupt_after_sleeps == 0) interrupt = true;
  }
  bool InterruptRequested() const override { return interrupt; }

  size_t Count(ShowReason reason) const {
    size_t n = 0;
    for (ShowReason r : shows) n += r == reason;
    return n;
  }
};

// Registers for an int 13h call: AH function, AL count, CX/DX as packed,
// ES:BX the buffer at `buffer_offset` of the program's data segment.
inline Registers DiskCall(Platform& pc, uint8_t function, uint8_t count, uint16_t cx, uint16_t dx,
                          uint16_t buffer_offset = 0x0000) {
  Registers regs;
  regs.ax = static_cast<uint16_t>((function << 8) | count);
  regs.cx = cx;
  regs.dx = dx;
  regs.es = pc.ProgramDataSegment();
  regs.bx = buffer_offset;
  return regs;
}

inline std::vector<uint8_t> ReadFar(Platform& pc, FarAddress at, size_t size) {
  std::vector<uint8_t> bytes(size);
  pc.ReadBlock(at, bytes);
  return bytes;
}

// A test of one virtual PC, made from `config` (a small machine in a folder
// of its own) at its first use, so that a test can change the machine first.
class VirtualPcTest : public ::testing::Test {
 protected:
  VirtualPc& Pc() {
    if (!pc) pc = std::make_unique<VirtualPc>(config, console, "");
    return *pc;
  }

  TempFolder folder;
  machine::MachineConfig config = SmallMachine(folder);
  FakeConsole console;
  std::unique_ptr<VirtualPc> pc;
};

}  // namespace zv::pc::testing
