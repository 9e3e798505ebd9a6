// The real-mode address space: conventional memory, the adapter's window
// at A0000h (routed to the VGA's planes when its miscellaneous register
// maps it there), the text page at B8000h, the ROM at F0000h, which the
// running machine cannot write, and the high memory area above 1 MiB.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pc/address_space.h"

namespace zv::pc {

class Vga;

inline constexpr uint32_t VgaWindowStart = 0xA0000;
inline constexpr uint32_t VgaWindowEnd = 0xB0000;
inline constexpr uint32_t TextPageStart = 0xB8000;
inline constexpr uint32_t RomStart = 0xF0000;
inline constexpr uint32_t RomSize = 0x10000;
// The bytes behind the address space: 1 MiB and the 64 KiB above it, of
// which the high memory area is all but the last 16 bytes.
inline constexpr uint32_t MemoryBytes = AddressSpaceSize + 0x10000;
inline constexpr bool InRom(uint32_t linear) { return linear >= RomStart && linear < RomStart + RomSize; }

class Memory final : public AddressSpace {
 public:
  explicit Memory(Vga& vga);

  uint8_t Read(uint32_t linear) const override;
  void Write(uint32_t linear, uint8_t value) override;
  void ReadBlock(uint32_t linear, std::span<uint8_t> into) const override;
  void WriteBlock(uint32_t linear, std::span<const uint8_t> from) override;
  std::span<uint8_t> PlainBytes(uint32_t linear, size_t size) override;

  uint16_t ReadWord(uint32_t linear) const;
  void WriteWord(uint32_t linear, uint16_t value);

  // Fills memory at power-on; unlike Write it reaches the ROM too.
  void Load(uint32_t linear, std::span<const uint8_t> bytes);
  // Restore compares memory with what Keep found this much at a time.
  static constexpr uint32_t RestoreChunkBytes = 4096;
  // Keeps the address space as it is now, for Restore.
  void Keep();
  // Puts [begin, end) back as Keep found it; the ROM, which the running
  // machine cannot write, is left alone. Only the bytes that differ are
  // written, so the processor keeps what it translated of the rest.
  void Restore(uint32_t begin = 0, uint32_t end = MemoryBytes);

  // Plain RAM (the text page) as it is, for pictures of the screen.
  std::span<const uint8_t> View(uint32_t linear, size_t size) const;

  // The bytes themselves, for the processor to map: one copy of the truth.
  uint8_t* Bytes() { return bytes_.data(); }
  uint8_t ReadWindow(uint32_t linear) const;
  void WriteWindow(uint32_t linear, uint8_t value);

  // The processor translates code once and keeps the translation, so it
  // must hear of every write from outside it to a page it ran code in.
  // Those pages are marked here, an instruction's first and last possible
  // byte; writes that change them widen the stale range until the processor
  // takes it. Pages of 256 bytes: code, its stack and the buffers it reads
  // sectors into often share 4 KiB, and a write to the buffer must not
  // throw away the translation of the code beside it.
  static constexpr uint32_t CodePageBits = 8;
  static constexpr uint32_t LongestInstruction = 15;
  void MarkCode(uint32_t linear) {
    MarkCodePage(Wrap(linear) >> CodePageBits);
    MarkCodePage(Wrap(linear + LongestInstruction - 1) >> CodePageBits);
  }
  struct Range {
    uint32_t begin = 0;
    uint32_t end = 0;  // empty when equal to begin
  };
  Range TakeStaleCode();

  // Where the machine itself wrote (not guest code, whose writes the
  // processor sees as they are made) since ForgetWritten: a few ranges, the
  // nearest merged when there would be more, so that a look for what the
  // writes may have made costs what they touched, not all of memory. All
  // of it at first.
  static constexpr size_t WrittenRanges = 8;
  const std::vector<Range>& Written() const { return written_; }
  void ForgetWritten() { written_.clear(); }

 private:
  static constexpr uint32_t PageCount = MemoryBytes >> CodePageBits;
  void MarkCodePage(uint32_t page) { code_pages_[page / 64] |= uint64_t{1} << (page % 64); }
  // A block read from a file into a buffer spans a hundred pages: they are
  // looked at 64 a step.
  bool AnyCode(uint32_t first, uint32_t last) const {
    for (uint32_t word = first / 64; word <= last / 64; ++word) {
      uint64_t bits = code_pages_[word];
      if (word == first / 64) bits &= ~uint64_t{0} << (first % 64);
      if (word == last / 64) bits &= ~uint64_t{0} >> (63 - last % 64);
      if (bits != 0) return true;
    }
    return false;
  }
  void NoteWrite(uint32_t linear, size_t size) {
    NoteWritten(linear, size);
    if (size == 0) return;
    const uint32_t first = linear >> CodePageBits;
    const auto last = static_cast<uint32_t>(std::min<uint64_t>((uint64_t{linear} + size - 1) >> CodePageBits, PageCount - 1));
    if (first <= last && AnyCode(first, last)) NoteStale(linear, size);
  }
  void NoteStale(uint32_t linear, size_t size);
  void NoteWritten(uint32_t linear, size_t size);
  void CopyChanged(uint32_t linear, std::span<const uint8_t> from);

  Vga& vga_;
  std::vector<uint8_t> bytes_;
  std::vector<uint64_t> code_pages_;  // a bit a page
  Range stale_;
  std::vector<Range> written_{Range{0, MemoryBytes}};
  // The chunks Keep found holding something, one after the other; where
  // each chunk's copy begins there (none for a chunk of zeros); and which
  // pages held only zeros.
  std::vector<uint8_t> kept_;
  std::vector<uint32_t> kept_at_;  // a chunk each
  std::vector<bool> kept_zero_;    // a page each
};

}  // namespace zv::pc
