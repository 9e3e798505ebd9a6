#include "platform/pc/dos/guest_memory.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zv::pc::dos {
namespace {

// Below the display adapter's window: memory that reads without side effects.
constexpr uint32_t ConventionalMemoryTop = 0xA0000;

}  // namespace

GuestMemory::GuestMemory(AddressSpace& space)
    : space_(space), ram_(space.PlainBytes(0, ConventionalMemoryTop)) {}

void GuestMemory::SetFar(FarAddress at, FarAddress value) {
  SetWord(at, value.offset);
  SetWord(At(at, 2), value.segment);
}

// A block that runs past the top of memory continues at address 0, so it is
// handed to the address space in at most two pieces.
void GuestMemory::Read(FarAddress at, std::span<uint8_t> into) const {
  uint32_t linear = at.Linear() % AddressSpaceSize;
  if (linear + into.size() <= ram_.size()) {
    std::copy_n(ram_.begin() + linear, into.size(), into.begin());
    return;
  }
  while (!into.empty()) {
    size_t piece = std::min<size_t>(into.size(), AddressSpaceSize - linear);
    space_.ReadBlock(linear, into.first(piece));
    into = into.subspan(piece);
    linear = 0;
  }
}

void GuestMemory::Write(FarAddress at, std::span<const uint8_t> from) {
  uint32_t linear = at.Linear() % AddressSpaceSize;
  while (!from.empty()) {
    size_t piece = std::min<size_t>(from.size(), AddressSpaceSize - linear);
    space_.WriteBlock(linear, from.first(piece));
    from = from.subspan(piece);
    linear = 0;
  }
}

void GuestMemory::Fill(FarAddress at, size_t count, uint8_t value) {
  std::array<uint8_t, 256> bytes;
  bytes.fill(value);
  uint32_t linear = at.Linear() % AddressSpaceSize;
  while (count > 0) {
    const size_t piece = std::min({count, bytes.size(), size_t{AddressSpaceSize - linear}});
    space_.WriteBlock(linear, std::span<const uint8_t>(bytes.data(), piece));
    linear = static_cast<uint32_t>((linear + piece) % AddressSpaceSize);
    count -= piece;
  }
}

std::optional<std::string_view> GuestMemory::Asciiz(FarAddress at, std::span<char> room) const {
  // Every name DOS is handed is read here. In plain memory, within one
  // segment, the bytes come in one block; reading past the NUL there has no
  // effect, as it could have in the adapter's window.
  const size_t limit = room.size();
  const uint32_t linear = at.Linear() % AddressSpaceSize;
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
