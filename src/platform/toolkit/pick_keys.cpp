/*
 * Keeps key bindings in a packed byte array and finds the command bound to a key. The constructor
 * fills it through Add, Add and Remove locate entries with Find, and Lookup adds a fallback on the
 * bare character. Every search stops at the first key 0000h, so the used entries must stay
 * together at the front.
 */
#include "platform/toolkit/pick_keys.h"

#include <algorithm>

#include "platform/toolkit/key_codes.h"

namespace zv::toolkit {

PickKeyTable::PickKeyTable() {
  const struct {
    uint16_t key;
    PickCommand command;
  } defaults[] = {
      {KeyUp, PickCommand::LineUp},        {KeyDown, PickCommand::LineDown},
      {KeyPgUp, PickCommand::PageUp},      {KeyPgDn, PickCommand::PageDown},
      {KeyHome, PickCommand::First},       {KeyEnd, PickCommand::Last},
      {KeyCtrlPgUp, PickCommand::First},   {KeyCtrlPgDn, PickCommand::Last},
      {0x000D, PickCommand::Select},       {0x001B, PickCommand::Leave},
      {KeyF1, PickCommand::Help},          {MouseLeft, PickCommand::MousePick},
      {MouseRight, PickCommand::Leave},    {MouseBoth, PickCommand::Help},
  };
  for (const auto& d : defaults) Add(d.key, CommandByte(d.command));
}

uint16_t PickKeyTable::KeyAt(size_t entry) const {
  const size_t at = entry * PickKeyEntrySize;
  return static_cast<uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
}

std::optional<size_t> PickKeyTable::Find(uint16_t key) const {
  for (size_t e = 0; e < PickKeyEntries && KeyAt(e) != 0; ++e) {
    if (KeyAt(e) == key) return e;
  }
  return std::nullopt;
}

bool PickKeyTable::Add(uint16_t key, uint8_t command) {
  if (key == 0) return false;
  std::optional<size_t> entry = Find(key);
  if (!entry) {
    size_t e = 0;
    while (e < PickKeyEntries && KeyAt(e) != 0) ++e;
    // A full table can still rebind a key it already holds; here only a new key is refused.
    if (e == PickKeyEntries) return false;
    entry = e;
  }
  const size_t at = *entry * PickKeyEntrySize;
  bytes_[at] = static_cast<uint8_t>(key & 0xFF);
  bytes_[at + 1] = static_cast<uint8_t>(key >> 8);
  bytes_[at + 2] = command;
  bytes_[at + 3] = 0;
  return true;
}

bool PickKeyTable::Remove(uint16_t key) {
  const std::optional<size_t> entry = Find(key);
  if (!entry) return false;
  // Close the gap so that the first free entry still ends the table.
  const size_t from = (*entry + 1) * PickKeyEntrySize;
  // Removing entry 2 copies bytes 12 to 111 down to byte 8. The target starts before the source,
  // so the forward copy is correct although they overlap; the last entry, now held twice, is
  // cleared below.
  std::copy(bytes_.begin() + static_cast<long>(from), bytes_.end(),
            bytes_.begin() + static_cast<long>(*entry * PickKeyEntrySize));
  std::fill(bytes_.end() - PickKeyEntrySize, bytes_.end(), uint8_t{0});
  return true;
}

std::optional<uint8_t> PickKeyTable::Lookup(uint16_t key) const {
  key = NormalizeKey(key);
  if (const auto exact = Find(key)) return bytes_[*exact * PickKeyEntrySize + 2];
  const uint8_t character = static_cast<uint8_t>(key & 0xFF);
  // 1C0Dh without an entry of its own falls back to 000Dh, which selects by default. Mouse codes
  // are matched only as a whole.
  if (character != 0 && !IsMouseCode(key)) {
    if (const auto bare = Find(character)) return bytes_[*bare * PickKeyEntrySize + 2];
  }
  return std::nullopt;
}

}  // namespace zv::toolkit
