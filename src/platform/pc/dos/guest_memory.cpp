#include "platform/pc/dos/guest_memory.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zv::pc::dos {
namespace {

// Below the display adapter's window: memory that reads without side effects.
constexpr uint32_t ConventionalMemoryTop = 0xA0000;

}  // namespace

uint8_t GuestMemory::Byte(FarAddress at) const { return space_.Read(at.Linear() % AddressSpaceSize); }

uint16_t GuestMemory::Word(FarAddress at) const {
  return static_cast<uint16_t>(Byte(at) | (Byte(At(at, 1)) << 8));
}

uint32_t GuestMemory::Dword(FarAddress at) const { return Word(at) | (uint32_t{Word(At(at, 2))} << 16); }

FarAddress GuestMemory::Far(FarAddress at) const { return {Word(At(at, 2)), Word(at)}; }

void GuestMemory::SetByte(FarAddress at, uint8_t value) { space_.Write(at.Linear() % AddressSpaceSize, value); }

void GuestMemory::SetWord(FarAddress at, uint16_t value) {
  SetByte(at, static_cast<uint8_t>(value & 0xFF));
  SetByte(At(at, 1), static_cast<uint8_t>(value >> 8));
}

void GuestMemory::SetDword(FarAddress at, uint32_t value) {
  SetWord(at, static_cast<uint16_t>(value & 0xFFFF));
  SetWord(At(at, 2), static_cast<uint16_t>(value >> 16));
}

void GuestMemory::SetFar(FarAddress at, FarAddress value) {
  SetWord(at, value.offset);
  SetWord(At(at, 2), value.segment);
}

// A block that runs past the top of memory continues at address 0, so it is
// handed to the address space in at most two pieces.
void GuestMemory::Read(FarAddress at, std::span<uint8_t> into) const {
  uint32_t linear = at.Linear() % AddressSpaceSize;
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
  std::vector<uint8_t> bytes(count, value);
  Write(at, bytes);
}

std::optional<std::string> GuestMemory::Asciiz(FarAddress at, size_t limit) const {
  // Every name DOS is handed is read here. In plain memory, within one
  // segment, the bytes come in one block; reading past the NUL there has no
  // effect, as it could have in the adapter's window.
  std::array<uint8_t, 256> block;
  const uint32_t linear = at.Linear() % AddressSpaceSize;
  if (limit <= block.size() && at.offset + limit <= 0x10000 && linear + limit <= ConventionalMemoryTop) {
    const std::span<uint8_t> bytes(block.data(), limit);
    space_.ReadBlock(linear, bytes);
    const auto nul = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    if (nul == bytes.end()) return std::nullopt;
    return std::string(bytes.begin(), nul);
  }
  std::string text;
  for (size_t i = 0; i < limit; ++i) {
    uint8_t c = Byte({at.segment, static_cast<uint16_t>(at.offset + i)});
    if (c == 0) return text;
    text.push_back(static_cast<char>(c));
  }
  return std::nullopt;
}

void GuestMemory::SetAsciiz(FarAddress at, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    SetByte({at.segment, static_cast<uint16_t>(at.offset + i)}, static_cast<uint8_t>(text[i]));
  }
  SetByte({at.segment, static_cast<uint16_t>(at.offset + text.size())}, 0);
}

}  // namespace zv::pc::dos
