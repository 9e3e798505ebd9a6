#include "platform/pc/dos/guest_memory.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zv::pc::dos {
namespace {

// Below the display adapter's window: memory that reads without side effects.
constexpr uint32_t ConventionalMemoryTop = 0xA0000;

// A block as the processor reaches it, running on from `linear`: up to the
// top of the high memory area in one piece, then on from where the address
// wraps. `take(linear, done, piece)` gets each piece.
template <class Take>
void ForEachPiece(uint32_t linear, size_t size, Take take) {
  linear = Wrap(linear);
  for (size_t done = 0; done < size;) {
    const size_t piece = std::min<size_t>(size - done, HighMemoryEnd - linear);
    take(linear, done, piece);
    done += piece;
    linear = Wrap(static_cast<uint32_t>(linear + piece));
  }
}

}  // namespace

GuestMemory::GuestMemory(AddressSpace& space)
    : space_(space), ram_(space.PlainBytes(0, ConventionalMemoryTop)) {}

void GuestMemory::SetFar(FarAddress at, FarAddress value) {
  SetWord(at, value.offset);
  SetWord(At(at, 2), value.segment);
}

// With the A20 line on, as the processor has it, a block at FFFF:0010 and
// above is the high memory area, not the bottom of memory.
void GuestMemory::Read(FarAddress at, std::span<uint8_t> into) const {
  const uint32_t linear = Wrap(at.Linear());
  if (linear + into.size() <= ram_.size()) {
    std::copy_n(ram_.begin() + linear, into.size(), into.begin());
    return;
  }
  ForEachPiece(linear, into.size(),
               [&](uint32_t from, size_t done, size_t piece) { space_.ReadBlock(from, into.subspan(done, piece)); });
}

void GuestMemory::Write(FarAddress at, std::span<const uint8_t> from) {
  ForEachPiece(at.Linear(), from.size(),
               [&](uint32_t to, size_t done, size_t piece) { space_.WriteBlock(to, from.subspan(done, piece)); });
}

void GuestMemory::Fill(FarAddress at, size_t count, uint8_t value) {
  std::array<uint8_t, 256> bytes;
  bytes.fill(value);
  ForEachPiece(at.Linear(), count, [&](uint32_t to, size_t, size_t piece) {
    for (size_t done = 0; done < piece; done += bytes.size()) {
      const size_t part = std::min(piece - done, bytes.size());
      space_.WriteBlock(static_cast<uint32_t>(to + done), std::span<const uint8_t>(bytes.data(), part));
    }
  });
}

std::optional<std::string_view> GuestMemory::Asciiz(FarAddress at, std::span<char> room) const {
  // Every name DOS is handed is read here. In plain memory, within one
  // segment, the bytes come in one block; reading past the NUL there has no
  // effect, as it could have in the adapter's window.
  const size_t limit = room.size();
  const uint32_t linear = Wrap(at.Linear());
  if (at.offset + limit <= 0x10000 && linear + limit <= ram_.size()) {
    // Looked for where it lies; only the name itself is copied.
    const uint8_t* start = ram_.data() + linear;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(start, 0, limit));
    if (nul == nullptr) return std::nullopt;
    const auto length = static_cast<size_t>(nul - start);
    std::copy_n(start, length, reinterpret_cast<uint8_t*>(room.data()));
    return std::string_view(room.data(), length);
  }
  if (at.offset + limit <= 0x10000 && linear + limit <= ConventionalMemoryTop) {
    space_.ReadBlock(linear, std::span<uint8_t>(reinterpret_cast<uint8_t*>(room.data()), limit));
    const auto nul = std::find(room.begin(), room.end(), '\0');
    if (nul == room.end()) return std::nullopt;
    return std::string_view(room.data(), static_cast<size_t>(nul - room.begin()));
  }
  for (size_t i = 0; i < limit; ++i) {
    const auto c = static_cast<char>(Byte({at.segment, static_cast<uint16_t>(at.offset + i)}));
    if (c == 0) return std::string_view(room.data(), i);
    room[i] = c;
  }
  return std::nullopt;
}

bool GuestMemory::AsciizIs(FarAddress at, std::string_view text, size_t limit) const {
  const size_t bytes = text.size() + 1;
  const uint32_t linear = Wrap(at.Linear());
  if (bytes <= limit && at.offset + bytes <= 0x10000 && linear + bytes <= ram_.size()) {
    const uint8_t* start = ram_.data() + linear;
    return start[text.size()] == 0 && std::memcmp(start, text.data(), text.size()) == 0;
  }
  std::array<char, 256> room;
  const auto read = Asciiz(at, std::span(room).first(std::min(limit, room.size())));
  return read && *read == text;
}

void GuestMemory::SetAsciiz(FarAddress at, std::string_view text) {
  if (at.offset + text.size() < 0x10000 && text.size() < 256) {
    std::array<uint8_t, 256> bytes;
    std::copy(text.begin(), text.end(), bytes.begin());
    bytes[text.size()] = 0;
    return Write(at, std::span<const uint8_t>(bytes.data(), text.size() + 1));
  }
  for (size_t i = 0; i < text.size(); ++i) {
    SetByte({at.segment, static_cast<uint16_t>(at.offset + i)}, static_cast<uint8_t>(text[i]));
  }
  SetByte({at.segment, static_cast<uint16_t>(at.offset + text.size())}, 0);
}

}  // namespace zv::pc::dos
