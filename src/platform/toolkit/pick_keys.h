// The pick list's command table: which key (or mouse button) does what.
// It is kept as the bytes it is made of, so that an owner that adds its own
// keys can copy the table out first and put it back byte for byte after.
//
// Layout: 28 entries of 4 bytes, 112 bytes in all.
//   +0  key code, little-endian: a BIOS key code (scan << 8 | character),
//       a mouse code (EF00h left, EE00h right, ED00h both), or a bare
//       character (high byte 00h) that matches that character whatever the
//       scan code; 0000h marks a free entry
//   +2  command
//   +3  reserved, 00h
// Entries in use come first; the first free entry ends the table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zv::toolkit {

inline constexpr size_t PickKeyEntrySize = 4;
inline constexpr size_t PickKeyEntries = 28;
inline constexpr size_t PickKeyTableSize = PickKeyEntrySize * PickKeyEntries;

using PickKeyBytes = std::array<uint8_t, PickKeyTableSize>;

// Commands 1-7 move inside the list and never leave it; every other
// command ends the showing and goes back to the caller.
enum class PickCommand : uint8_t {
  None = 0,
  LineUp = 1,
  LineDown = 2,
  PageUp = 3,
  PageDown = 4,
  First = 5,
  Last = 6,
  MousePick = 7,  // the left button: highlight the item clicked, choose it when clicked again
  Leave = 8,
  Select = 9,
  Help = 10,
};

constexpr uint8_t CommandByte(PickCommand c) { return static_cast<uint8_t>(c); }
constexpr bool MovesInsideList(uint8_t command) { return command >= 1 && command <= 7; }

class PickKeyTable {
 public:
  // The toolkit's own bindings: arrows, PgUp/PgDn, Home/End and
  // Ctrl-PgUp/PgDn move; Enter selects; Esc and the right button leave;
  // F1 and both buttons together ask for help; the left button picks.
  PickKeyTable();

  // Binds `key` to `command`, replacing an entry for the same key. False
  // when the table is full or the key is 0000h.
  bool Add(uint16_t key, uint8_t command);
  bool Remove(uint16_t key);
  // The command for a key: an entry for its exact code first, then one for
  // its bare character.
  std::optional<uint8_t> Lookup(uint16_t key) const;

  const PickKeyBytes& Bytes() const { return bytes_; }
  void SetBytes(const PickKeyBytes& bytes) { bytes_ = bytes; }

 private:
  uint16_t KeyAt(size_t entry) const;
  std::optional<size_t> Find(uint16_t key) const;
  PickKeyBytes bytes_{};
};

}  // namespace zv::toolkit
