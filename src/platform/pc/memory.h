// The real-mode address space: conventional memory, the adapter's window
// at A0000h (routed to the VGA's planes when its miscellaneous register
// maps it there), the text page at B8000h, the ROM at F0000h, which the
// running machine cannot write, and the high memory area above 1 MiB.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "platform/pc/address_space.h"

namespace zv::pc {

class Vga;

inline constexpr uint32_t VgaWindowStart = 0xA0000;
inline constexpr uint32_t VgaWindowEnd = 0xB0000;
inline constexpr uint32_t TextPageStart = 0xB8000;
// The end of the eight text pages of mode 3, 4 KiB each.
inline constexpr uint32_t TextPagesEnd = 0xC0000;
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
  // `text` and a zero byte after it, as WriteBlock would write them. A DOS
  // call names a file in every other call, and mostly the file of the call
  // before: where no code ran, a name that is there already is one
  // comparison and no write.
  void WriteAsciiz(uint32_t linear, std::string_view text) {
    linear = Wrap(linear);
    if (PlainRange(linear, text.size() + 1, true)) {
      const uint8_t* const at = bytes_.data() + linear;
      if (at[text.size()] == 0 && std::memcmp(at, text.data(), text.size()) == 0) return;
    }
    WriteAsciizChanged(linear, text);
  }

  uint16_t ReadWord(uint32_t linear) const {
    // Below the adapter's window both bytes are plain memory: the vectors,
    // read at every call into the machine, and DOS's own tables.
    if (linear < VgaWindowStart - 1) return static_cast<uint16_t>(bytes_[linear] | (bytes_[linear + 1] << 8));
    return static_cast<uint16_t>(Read(linear) | (Read(linear + 1) << 8));
  }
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
  std::span<const uint8_t> View(uint32_t linear, size_t size) const {
    return std::span<const uint8_t>(bytes_).subspan(linear, size);
  }
  // A count that moves on with every write that changes bytes of the text
  // pages, the machine's own and guest code's alike (a write of what is
  // there already may move it too): the screen is the same as long as it
  // stands, so a picture of it need not be looked at again.
  uint64_t TextWrites() const { return text_writes_; }
  // Guest code wrote; the processor tells of every such write.
  void NoteGuestWrite(uint32_t linear, size_t size) {
    if (TouchesText(linear, size)) ++text_writes_;
  }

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
  static constexpr uint32_t CodePages = MemoryBytes >> CodePageBits;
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
  // processor sees as they are made) since ForgetWritten: a few ranges of
  // whole pages (256 bytes, as for code), the nearest merged when there
  // would be more, so that a look for what the writes may have made costs
  // what they touched, not all of memory. All of it at first.
  static constexpr size_t WrittenRanges = 8;
  const std::vector<Range>& Written() const { return written_; }
  void ForgetWritten() {
    written_.clear();
    std::fill(written_pages_.begin(), written_pages_.end(), 0);
  }

 private:
  static bool TouchesText(uint32_t linear, size_t size) {
    return linear < TextPagesEnd && uint64_t{linear} + size > TextPageStart;
  }
  void NoteWrite(uint32_t linear, size_t size) {
    if (size == 0) return;
    NoteData(linear, size);
    if (CodeIn(linear, size)) NoteStale(linear, size);
  }
  // A write where no code ran: the text pages and the written ranges hear
  // of it, the processor's translations need not.
  void NoteData(uint32_t linear, size_t size) {
    if (TouchesText(linear, size)) ++text_writes_;
    if (!InWritten(linear, size)) NoteWritten(linear, size);
  }
  // The pages of [linear, linear + size), size > 0, first and last.
  static uint32_t FirstPage(uint32_t linear) { return linear >> CodePageBits; }
  static uint32_t LastPage(uint32_t linear, size_t size) {
    return static_cast<uint32_t>(std::min<uint64_t>((uint64_t{linear} + size - 1) >> CodePageBits, CodePages - 1));
  }
  // Whether code ran in a page of [linear, linear + size), size > 0.
  bool CodeIn(uint32_t linear, size_t size) const {
    return AnyPage(code_pages_, FirstPage(linear), LastPage(linear, size));
  }
  // Once the ranges have grown to cover what the machine writes, as they
  // soon do, a write lies inside one of them and changes nothing: a bit a
  // page says so without a look at the ranges.
  bool InWritten(uint32_t linear, size_t size) const {
    return AllPages(written_pages_, FirstPage(linear), LastPage(linear, size));
  }
  void MarkCodePage(uint32_t page) { code_pages_[page / 64] |= uint64_t{1} << (page % 64); }
  // Whether any page of [first, last] has its bit in `pages` (with
  // `Missing`: lacks it): a sector or a file read into a buffer spans a
  // hundred pages, looked at 64 at a time.
  template <bool Missing = false>
  static bool AnyPage(const std::vector<uint64_t>& pages, uint32_t first, uint32_t last) {
    const auto word = [&](uint32_t at) { return Missing ? ~pages[at] : pages[at]; };
    const uint64_t from_first = ~uint64_t{0} << (first % 64);
    const uint64_t to_last = ~uint64_t{0} >> (63 - last % 64);
    if (first / 64 == last / 64) return (word(first / 64) & from_first & to_last) != 0;
    if (word(first / 64) & from_first) return true;
    for (uint32_t at = first / 64 + 1; at < last / 64; ++at) {
      if (word(at) != 0) return true;
    }
    return (word(last / 64) & to_last) != 0;
  }
  // Whether every page of [first, last] has it.
  static bool AllPages(const std::vector<uint64_t>& pages, uint32_t first, uint32_t last) {
    return !AnyPage<true>(pages, first, last);
  }
  void MarkWritten(const Range& range);
  // True when [linear, linear + size) stays below the wrap and touches
  // neither the adapter's window nor, for a write, the ROM, so it can be
  // copied in one piece.
  static bool PlainRange(uint32_t linear, size_t size, bool writing) {
    const uint64_t end = uint64_t{linear} + size;
    if (end > HighMemoryEnd) return false;
    if (linear < VgaWindowEnd && end > VgaWindowStart) return false;
    return !(writing && linear < RomStart + RomSize && end > RomStart);
  }
  // WriteAsciiz of a name not there yet, or across the window, the ROM or
  // the wrap.
  void WriteAsciizChanged(uint32_t linear, std::string_view text);
  void NoteStale(uint32_t linear, size_t size);
  void NoteWritten(uint32_t linear, size_t size);
  void CopyChanged(uint32_t linear, std::span<const uint8_t> from);

  Vga& vga_;
  std::vector<uint8_t> bytes_;
  std::vector<uint64_t> code_pages_;  // a bit a page, 64 pages a word
  Range stale_;
  std::vector<Range> written_{Range{0, MemoryBytes}};
  std::vector<uint64_t> written_pages_;  // a bit a page inside written_, as code_pages_
  uint64_t text_writes_ = 0;
  // The chunks Keep found holding something, one after the other; where
  // each chunk's copy begins there (none for a chunk of zeros); and which
  // pages held only zeros.
  std::vector<uint8_t> kept_;
  std::vector<uint32_t> kept_at_;  // a chunk each
  std::vector<bool> kept_zero_;    // a page each
};

}  // namespace zv::pc
