#include "platform/pc/translation_guard.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/pc/memory.h"

namespace zv::pc {
namespace {

constexpr uint8_t Group5 = 0xFF;
// The longest instruction is 15 bytes: prefixes, FFh and its ModR/M byte.
constexpr size_t MostPrefixes = 13;

bool IsPrefix(uint8_t byte) {
  switch (byte) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
    case 0x66: case 0x67: case 0xF0: case 0xF2: case 0xF3:
      return true;
    default:
      return false;
  }
}

// Register operand (mod 3) with reg 3 (CALL FAR) or 5 (JMP FAR).
bool IsRefusedModRm(uint8_t modrm) { return (modrm & 0xC0) == 0xC0 && ((modrm & 0x38) == 0x18 || (modrm & 0x38) == 0x28); }

// The guest's RAM, the high memory area above 1 MiB included: the adapter's
// window runs no code of its own and the ROM holds only the machine's.
constexpr std::pair<uint32_t, uint32_t> GuestRam[] = {
    {0, VgaWindowStart}, {VgaWindowEnd, RomStart}, {AddressSpaceSize, MemoryBytes}};

bool IsGuestRam(uint32_t linear) {
  for (const auto& [from, to] : GuestRam) {
    if (linear >= from && linear < to) return true;
  }
  return false;
}

}  // namespace

bool IsRefusedFarTransfer(std::span<const uint8_t> bytes, size_t at) {
  for (size_t n = 0; n <= MostPrefixes && at + n + 1 < bytes.size(); ++n) {
    const uint8_t byte = bytes[at + n];
    if (byte == Group5) return IsRefusedModRm(bytes[at + n + 1]);
    if (!IsPrefix(byte)) return false;
  }
  return false;
}

bool TranslationGuard::Set(uint32_t linear, bool refused) {
  if (refused) {
    stale_.erase(linear);
    return exits_.insert(linear).second;
  }
  if (exits_.erase(linear) == 0) return false;
  stale_.insert(linear);
  return true;
}

bool TranslationGuard::Rescan() { return Rescan(0, static_cast<uint32_t>(memory_.size())); }

bool TranslationGuard::Rescan(uint32_t begin, uint32_t end) {
  bool changed = false;
  const uint8_t* bytes = memory_.data();
  for (auto [from, to] : GuestRam) {
    to = std::min<uint32_t>(to, static_cast<uint32_t>(memory_.size()));
    // The instructions that may start in [lo, hi), and the bytes up to the
    // ModR/M byte of the last of them.
    const uint32_t lo = std::max<uint32_t>(from, begin > MostPrefixes + 1 ? begin - (MostPrefixes + 1) : 0);
    const uint32_t hi = std::min<uint32_t>(to, end);
    if (lo >= hi) continue;
    // An instruction that starts in RAM may end past it: its FFh or ModR/M
    // byte is read where it is, as a write's look reads it.
    const auto size = static_cast<uint32_t>(memory_.size());
    const uint32_t look_to = std::min<uint32_t>(size, hi + MostPrefixes + 1);
    std::set<uint64_t> refused;
    const uint8_t* at = bytes + lo;
    while ((at = static_cast<const uint8_t*>(std::memchr(at, Group5, static_cast<size_t>(bytes + look_to - at)))) != nullptr) {
      const auto group5 = static_cast<uint32_t>(at - bytes);
      ++at;
      if (group5 + 1 >= size || !IsRefusedModRm(bytes[group5 + 1])) continue;
      if (group5 < hi) refused.insert(group5);
      for (uint32_t prefix = group5; prefix > from && group5 - prefix < MostPrefixes && IsPrefix(bytes[prefix - 1]);) {
        --prefix;
        if (prefix >= lo && prefix < hi) refused.insert(prefix);
      }
    }
    for (auto exit = exits_.lower_bound(lo); exit != exits_.end() && *exit < hi;) {
      if (refused.count(*exit) != 0) {
        ++exit;
        continue;
      }
      stale_.insert(*exit);
      exit = exits_.erase(exit);
      changed = true;
    }
    for (const uint64_t linear : refused) {
      if (exits_.insert(linear).second) {
        stale_.erase(linear);
        changed = true;
      }
    }
  }
  return changed;
}

bool TranslationGuard::Writing(uint32_t linear, int size, uint64_t value) {
  if (size <= 0 || linear >= memory_.size()) return false;
  const auto count = static_cast<uint32_t>(std::min(size, 8));
  // A write may start in the adapter's window or the ROM and run into RAM:
  // the bytes it puts there count as any other.
  bool reaches_ram = false;
  for (uint32_t i = 0; i < count && !reaches_ram; ++i) reaches_ram = IsGuestRam(linear + i);
  if (!reaches_ram) return false;
  const uint32_t first = linear >= MostPrefixes + 1 ? linear - (MostPrefixes + 1) : 0;
  // Most writes can neither make such an instruction nor unmake one, and a
  // look at their bytes is all they cost. A refused instruction made by
  // the write holds a written byte: its FFh; its ModR/M byte, after an FFh
  // (in memory if not written); or one of its prefixes, which then runs
  // through the write's last byte to an FFh or more prefixes after it. One
  // unmade started at an exit close enough before the write to reach it.
  const auto byte = [&](uint32_t i) { return static_cast<uint8_t>(value >> (8 * i)); };
  bool may_matter = false;
  for (uint32_t i = 0; i < count && !may_matter; ++i) may_matter = byte(i) == Group5;
  if (!may_matter && IsRefusedModRm(byte(0))) may_matter = linear > 0 && linear - 1 < memory_.size() && memory_[linear - 1] == Group5;
  if (!may_matter && IsPrefix(byte(count - 1)) && linear + count < memory_.size()) {
    const uint8_t after = memory_[linear + count];
    may_matter = after == Group5 || IsPrefix(after);
  }
  const auto near = exits_.lower_bound(first);
  if (!may_matter && (near == exits_.end() || *near >= linear + count)) return false;
  // The bytes around the write as they will be: an instruction that starts
  // up to 14 bytes before it may now be refused, or no longer be.
  const uint32_t end = std::min<uint32_t>(linear + count + MostPrefixes + 1, static_cast<uint32_t>(memory_.size()));
  std::array<uint8_t, 2 * (MostPrefixes + 1) + 8> window{};
  std::copy(memory_.begin() + first, memory_.begin() + end, window.begin());
  for (uint32_t i = 0; i < count && linear + i < end; ++i) window[linear + i - first] = static_cast<uint8_t>(value >> (8 * i));
  const std::span<const uint8_t> seen(window.data(), end - first);
  bool changed = false;
  for (uint32_t at = first; at < linear + count && at < end; ++at) {
    if (IsGuestRam(at)) changed |= Set(at, IsRefusedFarTransfer(seen, at - first));
  }
  return changed;
}

}  // namespace zv::pc
