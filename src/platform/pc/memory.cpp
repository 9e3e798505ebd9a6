#include "platform/pc/memory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/pc/vga.h"

namespace zv::pc {
namespace {

bool InWindow(uint32_t linear) { return linear >= VgaWindowStart && linear < VgaWindowEnd; }

}  // namespace

Memory::Memory(Vga& vga)
    : vga_(vga),
      bytes_(MemoryBytes, 0),
      code_pages_((CodePages + 63) / 64, 0),
      written_pages_((CodePages + 63) / 64, ~uint64_t{0}) {}

uint8_t Memory::ReadWindow(uint32_t linear) const { return vga_.ReadWindow(linear - VgaWindowStart); }

void Memory::WriteWindow(uint32_t linear, uint8_t value) { vga_.WriteWindow(linear - VgaWindowStart, value); }

void Memory::NoteStale(uint32_t linear, size_t size) {
  const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{linear} + size, MemoryBytes));
  if (stale_.begin == stale_.end) {
    stale_ = {linear, end};
  } else {
    stale_.begin = std::min(stale_.begin, linear);
    stale_.end = std::max(stale_.end, end);
  }
}

// The ranges grow by whole pages, so that the bits of written_pages_ say
// exactly what they hold.
void Memory::NoteWritten(uint32_t linear, size_t size) {
  constexpr uint64_t PageBytes = uint64_t{1} << CodePageBits;
  const uint32_t begin = FirstPage(linear) << CodePageBits;
  const auto end = static_cast<uint32_t>(
      std::min<uint64_t>((uint64_t{linear} + size + PageBytes - 1) & ~(PageBytes - 1), MemoryBytes));
  for (Range& range : written_) {
    if (begin <= range.end && end >= range.begin) {
      range.begin = std::min(range.begin, begin);
      range.end = std::max(range.end, end);
      return MarkWritten(range);
    }
  }
  written_.push_back({begin, end});
  if (written_.size() <= WrittenRanges) return MarkWritten(written_.back());
  // One range too many: the two with the smallest gap become one.
  std::sort(written_.begin(), written_.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
  auto gap = [&](size_t i) { return int64_t{written_[i + 1].begin} - int64_t{written_[i].end}; };
  size_t closest = 0;
  for (size_t i = 1; i + 1 < written_.size(); ++i) {
    if (gap(i) < gap(closest)) closest = i;
  }
  written_[closest].end = std::max(written_[closest].end, written_[closest + 1].end);
  written_.erase(written_.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
  MarkWritten(written_[closest]);
}

void Memory::MarkWritten(const Range& range) {
  if (range.begin == range.end) return;
  const uint32_t first = FirstPage(range.begin);
  const uint32_t last = LastPage(range.begin, range.end - range.begin);
  for (uint32_t word = first / 64; word <= last / 64; ++word) {
    uint64_t bits = ~uint64_t{0};
    if (word == first / 64) bits &= ~uint64_t{0} << (first % 64);
    if (word == last / 64) bits &= ~uint64_t{0} >> (63 - last % 64);
    written_pages_[word] |= bits;
  }
}

Memory::Range Memory::TakeStaleCode() {
  const Range taken = stale_;
  stale_ = {};
  return taken;
}

uint8_t Memory::Read(uint32_t linear) const {
  linear = Wrap(linear);
  if (InWindow(linear)) return vga_.ReadWindow(linear - VgaWindowStart);
  return bytes_[linear];
}

void Memory::Write(uint32_t linear, uint8_t value) {
  linear = Wrap(linear);
  if (InWindow(linear)) {
    vga_.WriteWindow(linear - VgaWindowStart, value);
  } else if (!InRom(linear)) {
    bytes_[linear] = value;
    NoteWrite(linear, 1);
  }
}

void Memory::ReadBlock(uint32_t linear, std::span<uint8_t> into) const {
  linear = Wrap(linear);
  if (PlainRange(linear, into.size(), false)) {
    std::copy_n(bytes_.begin() + linear, into.size(), into.begin());
    return;
  }
  for (size_t i = 0; i < into.size(); ++i) into[i] = Read(linear + static_cast<uint32_t>(i));
}

void Memory::WriteBlock(uint32_t linear, std::span<const uint8_t> from) {
  linear = Wrap(linear);
  if (PlainRange(linear, from.size(), true)) {
    CopyChanged(linear, from);
    return;
  }
  for (size_t i = 0; i < from.size(); ++i) Write(linear + static_cast<uint32_t>(i), from[i]);
}

std::span<uint8_t> Memory::PlainBytes(uint32_t linear, size_t size) {
  if (linear >= HighMemoryEnd || !PlainRange(linear, size, true)) return {};
  // Handed out to be filled: code translated from there is stale from now.
  if (size > 0) NoteWrite(linear, size);
  return std::span<uint8_t>(bytes_).subspan(linear, size);
}

// Where code ran, only the bytes that change go stale, as WriteBlock has it.
void Memory::WriteAsciizChanged(uint32_t linear, std::string_view text) {
  const size_t size = text.size() + 1;
  if (!PlainRange(linear, size, true) || CodeIn(linear, size)) {
    constexpr uint8_t Zero[] = {0};
    WriteBlock(linear, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    WriteBlock(linear + static_cast<uint32_t>(text.size()), Zero);
    return;
  }
  uint8_t* const at = bytes_.data() + linear;
  std::memcpy(at, text.data(), text.size());
  at[text.size()] = 0;
  NoteData(linear, size);
}

void Memory::WriteWord(uint32_t linear, uint16_t value) {
  Write(linear, static_cast<uint8_t>(value & 0xFF));
  Write(linear + 1, static_cast<uint8_t>(value >> 8));
}

void Memory::Load(uint32_t linear, std::span<const uint8_t> bytes) {
  linear = Wrap(linear);
  if (PlainRange(linear, bytes.size(), false)) {
    if (bytes.empty()) return;
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + linear);
    NoteWrite(linear, bytes.size());
    return;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint32_t at = Wrap(linear + static_cast<uint32_t>(i));
    if (InWindow(at)) {
      vga_.WriteWindow(at - VgaWindowStart, bytes[i]);
    } else {
      bytes_[at] = bytes[i];
      NoteWrite(at, 1);
    }
  }
}

namespace {

// Most of memory is zeros and stays so: compared with zeros that stay in
// the cache, it is read once instead of twice, and it is not kept.
constexpr std::array<uint8_t, Memory::RestoreChunkBytes> Zeros{};
constexpr uint32_t NotKept = UINT32_MAX;

}  // namespace

// Only the chunks that hold something are copied: at power-on the vector
// table and the BIOS data area, the text page and little else, so keeping
// costs a power-on next to nothing.
void Memory::Keep() {
  constexpr uint32_t PageBytes = uint32_t{1} << CodePageBits;
  kept_.clear();
  kept_at_.assign(MemoryBytes / RestoreChunkBytes, NotKept);
  kept_zero_.assign(CodePages, true);
  for (uint32_t chunk = 0; chunk < kept_at_.size(); ++chunk) {
    const uint8_t* first = bytes_.data() + size_t{chunk} * RestoreChunkBytes;
    if (std::memcmp(first, Zeros.data(), RestoreChunkBytes) == 0) continue;
    kept_at_[chunk] = static_cast<uint32_t>(kept_.size());
    kept_.insert(kept_.end(), first, first + RestoreChunkBytes);
    for (uint32_t page = 0; page < RestoreChunkBytes / PageBytes; ++page) {
      kept_zero_[chunk * (RestoreChunkBytes / PageBytes) + page] =
          std::memcmp(first + page * PageBytes, Zeros.data(), PageBytes) == 0;
    }
  }
}

void Memory::Restore(uint32_t begin, uint32_t end) {
  if (kept_at_.empty()) return;
  end = std::min(end, MemoryBytes);
  constexpr uint32_t PageBytes = uint32_t{1} << CodePageBits;
  // Whole chunks first, as few calls as there can be; pages only inside a
  // chunk that changed.
  auto kept = [&](uint32_t at) {
    const uint32_t chunk = kept_at_[at / RestoreChunkBytes];
    return chunk == NotKept ? Zeros.data() + at % RestoreChunkBytes : kept_.data() + chunk + at % RestoreChunkBytes;
  };
  auto differs = [&](uint32_t at, uint32_t size, const uint8_t* was) {
    return std::memcmp(bytes_.data() + at, was, size) != 0;
  };
  for (uint32_t at = begin; at < end;) {
    if (InWindow(at)) {  // the adapter's planes, not these bytes
      at = VgaWindowEnd;
      continue;
    }
    if (InRom(at)) {
      at = RomStart + RomSize;
      continue;
    }
    const uint32_t chunk_end = std::min(end, (at / RestoreChunkBytes + 1) * RestoreChunkBytes);
    if (differs(at, chunk_end - at, kept(at))) {
      for (uint32_t page = at; page < chunk_end;) {
        const uint32_t size = std::min(PageBytes - page % PageBytes, chunk_end - page);
        const uint8_t* was = kept_zero_[page >> CodePageBits] ? Zeros.data() : kept(page);
        if (differs(page, size, was)) CopyChanged(page, {was, size});
        page += size;
      }
    }
    at = chunk_end;
  }
}

// A block that leaves memory as it was is no write at all. Where code ran,
// only the span from the first to the last byte that changes counts as
// written: a boot sector that differs from the last in its serial number
// alone leaves the code beside it translated; elsewhere the block counts
// whole. The bytes that stay are looked for eight at a time, and
// the first and last that change found in the eight that hold them: a path
// written again for the next file shares most of them with the last.
void Memory::CopyChanged(uint32_t linear, std::span<const uint8_t> from) {
  const uint8_t* old = bytes_.data() + linear;
  const uint8_t* now = from.data();
  if (from.empty()) return;
  if (!CodeIn(linear, from.size())) {
    if (std::memcmp(old, now, from.size()) == 0) return;
    std::memcpy(bytes_.data() + linear, now, from.size());
    NoteData(linear, from.size());
    return;
  }
  // The bits where eight bytes differ; byte i of them in bits 8i to 8i+7.
  const auto differ8 = [&](size_t at) {
    uint64_t a = 0;
    uint64_t b = 0;
    std::memcpy(&a, old + at, sizeof a);
    std::memcpy(&b, now + at, sizeof b);
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(a ^ b);
    return a ^ b;
  };
  const size_t size = from.size();
  size_t first = 0;
  uint64_t bits = 0;
  while (first + 8 <= size && (bits = differ8(first)) == 0) first += 8;
  if (first + 8 <= size) {
    first += static_cast<size_t>(std::countr_zero(bits)) / 8;
  } else {
    while (first < size && old[first] == now[first]) ++first;
    if (first == size) return;
  }
  size_t last = size;
  while (last >= first + 8 && (bits = differ8(last - 8)) == 0) last -= 8;
  if (last >= first + 8) {
    last -= static_cast<size_t>(std::countl_zero(bits)) / 8;
  } else {
    while (old[last - 1] == now[last - 1]) --last;
  }
  std::memcpy(bytes_.data() + linear + first, from.data() + first, last - first);
  NoteWrite(linear + static_cast<uint32_t>(first), last - first);
}

}  // namespace zv::pc
