// A DOS kernel on a plain 1 MiB memory, a clock that stands still and a
// machine folder made for the test, with helpers that make the int 21h calls
// the way a program does: ASCIIZ names and buffers in its own segment.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lowlevel/platform.h"
#include "platform/machine/machine_config.h"
#include "platform/pc/address_space.h"
#include "platform/pc/clock.h"
#include "platform/pc/dos/dos_kernel.h"
#include "support/full_disk.h"

namespace zv::pc::dos_test {

namespace fs = std::filesystem;

// Single bytes wrap at the end of the address space, and the block calls go through them, so a
// block across the end wraps too. The helpers below take segment and offset and step only the
// offset, as a real-mode program does.
class FlatMemory : public AddressSpace {
 public:
  uint8_t Read(uint32_t linear) const override { return bytes_[linear % AddressSpaceSize]; }
  void Write(uint32_t linear, uint8_t value) override { bytes_[linear % AddressSpaceSize] = value; }
  void ReadBlock(uint32_t linear, std::span<uint8_t> into) const override {
    for (size_t i = 0; i < into.size(); ++i) into[i] = Read(static_cast<uint32_t>(linear + i));
  }
  void WriteBlock(uint32_t linear, std::span<const uint8_t> from) override {
    for (size_t i = 0; i < from.size(); ++i) Write(static_cast<uint32_t>(linear + i), from[i]);
  }
  // Below the adapter's window, as the machine's own memory has it.
  std::span<uint8_t> PlainBytes(uint32_t linear, size_t size) override {
    // The end may touch A0000h: 10h bytes from 9FFF0h are given, 11h are not and yield an empty
    // span. The sum is made in 64 bits so that a high address cannot wrap round and pass.
    if (uint64_t{linear} + size > 0xA0000) return {};
    return std::span<uint8_t>(bytes_).subspan(linear, size);
  }

  uint8_t At(FarAddress a) const { return Read(a.Linear()); }
  // Low byte first. At offset FFFFh the high byte comes from offset 0 of the same segment, since
  // Next wraps.
  uint16_t WordAt(FarAddress a) const { return static_cast<uint16_t>(At(a) | At(Next(a, 1)) << 8); }
  uint32_t DwordAt(FarAddress a) const { return WordAt(a) | uint32_t{WordAt(Next(a, 2))} << 16; }
  // Needs a zero byte somewhere in the segment: the offset wraps, so nothing else ends the loop.
  std::string StringAt(FarAddress a) const {
    std::string s;
    for (uint8_t c; (c = At(a)) != 0; a = Next(a, 1)) s.push_back(static_cast<char>(c));
    return s;
  }
  // Adds no terminator; callers that store an ASCIIZ name append the zero themselves.
  void Put(FarAddress a, std::string_view bytes) {
    for (char c : bytes) {
      Write(a.Linear(), static_cast<uint8_t>(c));
      a = Next(a, 1);
    }
  }
  static FarAddress Next(FarAddress a, uint16_t n) { return {a.segment, static_cast<uint16_t>(a.offset + n)}; }

 private:
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(AddressSpaceSize, 0);
};

class FixedClock : public Clock {
 public:
  // 7 December 1999, 08:05:10. The time stamp test expects exactly this moment, so a change here
  // has to be made there too.
  DateTime now{1999, 12, 7, 2, 8, 5, 10, 42};
  DateTime Now() const override { return now; }
  uint64_t ElapsedMs() const override { return 0; }
};

// A fresh folder under the system's temporary directory, removed with all
// it holds when the test ends.
class TempFolder {
 public:
  explicit TempFolder(const fs::path& under = fs::temp_directory_path()) {
    // mkdtemp replaces the six X in place, so it needs a writable string and not a literal.
    std::string pattern = (under / "zv-dos-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // With an error code the removal does not throw on a file system error, which in a destructor
    // would end the whole test run.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs `work` with host files cut at `bytes` (SIGXFSZ ignored), as on a
// disk that is full from there.
template <class Work>
void WithFileSizeLimit(rlim_t bytes, Work work) {
  // It has to be a named object: an unnamed one would be destroyed before work runs, and the limit
  // would not cover it.
  const zv::testing::FileSizeLimit full(bytes);
  work();
}

// Makes missing parent folders, so "SUB/X.EXE" needs no extra step, and replaces an existing file.
// The stream is a temporary, closed at the end of its statement, so the content is in place when
// this returns.
inline void WriteHost(const fs::path& file, std::string_view content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, just like an empty one.
inline std::string ReadHost(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline ::testing::AssertionResult DosOk(const Registers& r) {
  if (!r.Carry()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "DOS error " << r.ax;
}

// Carry is looked at first, because AX holds an error code only when it is set; otherwise it is
// the call's result.
inline ::testing::AssertionResult DosFails(const Registers& r, uint16_t error) {
  if (!r.Carry()) return ::testing::AssertionFailure() << "succeeded, AX=" << r.ax;
  if (r.ax != error) return ::testing::AssertionFailure() << "DOS error " << r.ax << ", expected " << error;
  return ::testing::AssertionSuccess();
}

// A test fills the host folder and config, calls Start, and then talks to the kernel through
// registers and the names and buffers in Data. The helpers share those few places, so each call
// overwrites what the one before left there.
class DosTest : public ::testing::Test {
 protected:
  // The program's own data segment: names at 0000h and 0100h, buffers
  // from 1000h.
  static constexpr uint16_t Data = 0x3000;
  static constexpr FarAddress Name1{Data, 0x0000};
  static constexpr FarAddress Name2{Data, 0x0100};
  static constexpr FarAddress Buffer{Data, 0x1000};

  // Sets up the host side only. No kernel exists until Start, which leaves the test free to add
  // files and drives first.
  DosTest() {
    drive_c = temp.path() / "c";
    fs::create_directories(drive_c);
    config.folder = temp.path();
    config.drives = {{'C', drive_c}};
  }

  void Start(std::string tail = "") {
    // The old kernel must be gone before the new one is built on the same memory; the assignment
    // alone would destroy it only afterwards. The memory itself is not cleared.
    kernel.reset();
    kernel = std::make_unique<DosKernel>(memory, clock, config, std::move(tail));
    kernel->Boot();
  }

  fs::path Host(std::string_view relative) const { return drive_c / relative; }

  // The registers come in by value and the kernel changes the copy, so the caller's own stay as
  // they were and the result carries both values and flags.
  Registers Int21(Registers r) {
    kernel->Int21(r);
    return r;
  }
  Registers Int2F(Registers r) {
    kernel->Int2F(r);
    return r;
  }
  Registers WithName(uint16_t ax, std::string_view name, uint16_t cx = 0) {
    // A string_view need not end in a zero, and DOS finds the end of a name by one, so it is added
    // here. The name replaces the last one at Name1.
    memory.Put(Name1, std::string(name) + '\0');
    Registers r;
    r.ax = ax;
    r.cx = cx;
    r.ds = Name1.segment;
    r.dx = Name1.offset;
    return Int21(r);
  }

  // The open mode travels in AL, below the function number in AH.
  Registers Open(std::string_view name, uint8_t mode = 0) { return WithName(0x3D00 | mode, name); }
  Registers Create(std::string_view name, uint16_t attributes = 0x20) { return WithName(0x3C00, name, attributes); }
  Registers CreateNew(std::string_view name, uint16_t attributes = 0x20) { return WithName(0x5B00, name, attributes); }
  Registers Delete(std::string_view name) { return WithName(0x4100, name); }
  Registers GetAttributes(std::string_view name) { return WithName(0x4300, name); }
  Registers SetAttributes(std::string_view name, uint16_t cx) { return WithName(0x4301, name, cx); }
  Registers MakeDirectory(std::string_view name) { return WithName(0x3900, name); }
  Registers RemoveDirectory(std::string_view name) { return WithName(0x3A00, name); }
  Registers ChangeDirectory(std::string_view name) { return WithName(0x3B00, name); }
  // The attribute mask goes in CX, where create and set attributes take their attributes.
  Registers FindFirst(std::string_view pattern, uint8_t mask) { return WithName(0x4E00, pattern, mask); }
  // Takes no name: the search goes on from the state FindFirst left in the current DTA.
  Registers FindNext() { return Int21(Registers{.ax = 0x4F00}); }

  // The old name is passed in DS:DX and the new one in ES:DI, so they need two separate places.
  Registers Rename(std::string_view from, std::string_view to) {
    memory.Put(Name1, std::string(from) + '\0');
    memory.Put(Name2, std::string(to) + '\0');
    return Int21(Registers{.ax = 0x5600, .dx = Name1.offset, .di = Name2.offset, .ds = Data, .es = Data});
  }
  Registers Close(uint16_t handle) { return Int21(Registers{.ax = 0x3E00, .bx = handle}); }
  Registers Read(uint16_t handle, uint16_t count) {
    return Int21(Registers{.ax = 0x3F00, .bx = handle, .cx = count, .dx = Buffer.offset, .ds = Data});
  }
  // Pass the count that Read answered in AX: bytes after it are left from earlier calls. It must
  // not exceed FFFFh, the most the 16-bit index can reach.
  std::string BufferText(size_t count) const {
    std::string s;
    for (uint16_t i = 0; i < count; ++i) s.push_back(static_cast<char>(memory.At(FlatMemory::Next(Buffer, i))));
    return s;
  }
  Registers Write(uint16_t handle, std::string_view bytes) {
    // Read uses the same buffer, so its text has to be checked before the next Write. An empty
    // string gives CX = 0, with which DOS sets the file's length.
    memory.Put(Buffer, bytes);
    return Int21(Registers{.ax = 0x4000, .bx = handle, .cx = static_cast<uint16_t>(bytes.size()),
                           .dx = Buffer.offset, .ds = Data});
  }
  Registers Seek(uint16_t handle, uint8_t origin, int32_t offset) {
    // The signed offset is split into CX:DX as its bit pattern: -2 becomes FFFFFFFEh, so CX is
    // FFFFh and DX FFFEh.
    auto raw = static_cast<uint32_t>(offset);
    return Int21(Registers{.ax = static_cast<uint16_t>(0x4200 | origin), .bx = handle,
                           .cx = static_cast<uint16_t>(raw >> 16), .dx = static_cast<uint16_t>(raw & 0xFFFF)});
  }

  // Opens or creates and returns the handle, failing the test on a refusal.
  uint16_t MustOpen(std::string_view name, uint8_t mode = 0) {
    Registers r = Open(name, mode);
    EXPECT_TRUE(DosOk(r)) << name;
    // A refusal is recorded but the test goes on, and what it then gets here is the error code,
    // not a handle.
    return r.ax;
  }
  uint16_t MustCreate(std::string_view name, uint16_t attributes = 0x20) {
    Registers r = Create(name, attributes);
    EXPECT_TRUE(DosOk(r)) << name;
    return r.ax;
  }
  std::string ReadWhole(std::string_view name) {
    uint16_t h = MustOpen(name);
    // Reads at most 8000h bytes in one call, which from offset 1000h stays within the segment. A
    // longer file comes back cut.
    Registers r = Read(h, 0x8000);
    Close(h);
    return BufferText(r.ax);
  }

  // The DTA find first and next fill: the PSP's, unless a test moves it.
  FarAddress Dta() {
    // Asked anew each time, so the Found helpers follow a DTA that function 1Ah has moved.
    Registers r = Int21(Registers{.ax = 0x2F00});
    return {r.es, r.bx};
  }
  // The find data starts at 15h with the attribute, then time, date, size and the ASCIIZ name. It
  // is meaningful only after a find that succeeded.
  std::string FoundName() { return memory.StringAt(FlatMemory::Next(Dta(), 0x1E)); }
  uint8_t FoundAttribute() { return memory.At(FlatMemory::Next(Dta(), 0x15)); }
  uint32_t FoundSize() { return memory.DwordAt(FlatMemory::Next(Dta(), 0x1A)); }
  uint16_t FoundTime() { return memory.WordAt(FlatMemory::Next(Dta(), 0x16)); }
  uint16_t FoundDate() { return memory.WordAt(FlatMemory::Next(Dta(), 0x18)); }

  std::vector<std::string> FindAll(std::string_view pattern, uint8_t mask) {
    std::vector<std::string> names;
    // Any error ends the loop, so a missing folder gives the same empty list as no match. Tests
    // that care which it was call FindFirst themselves.
    for (Registers r = FindFirst(pattern, mask); !r.Carry(); r = FindNext()) names.push_back(FoundName());
    return names;
  }

  // The SFT entry behind a handle, the way the program reaches it.
  FarAddress SftEntryOf(uint16_t handle) {
    // Two steps: 1220h gives the address of the handle's byte in the program's handle table, and
    // that byte is the number of the SFT entry, which 1216h turns into an address in ES:DI.
    Registers jft = Int2F(Registers{.ax = 0x1220, .bx = handle});
    EXPECT_TRUE(DosOk(jft));
    Registers sft = Int2F(Registers{.ax = 0x1216, .bx = memory.At({jft.es, jft.di})});
    EXPECT_TRUE(DosOk(sft));
    return {sft.es, sft.di};
  }

  // Members are destroyed in reverse order, so the kernel, declared last, goes before the memory,
  // clock and config it was built on, and the folder is removed after them.
  TempFolder temp;
  fs::path drive_c;
  machine::MachineConfig config;
  FlatMemory memory;
  FixedClock clock;
  std::unique_ptr<DosKernel> kernel;
};

}  // namespace zv::pc::dos_test
