// 8.3 names: which host names DOS can see, how DOS cleans up the names a
// program passes, and how its wildcards match.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace zv::pc::dos {

// A name as the directory entry and the SFT hold it: 8 name characters and
// 3 extension characters, blank-padded, no dot. In a pattern '?' matches any
// character there, the padding included.
using FcbName = std::array<char, 11>;

// The DOS name of a host file, upper case ("NAME.EXT" or "NAME"), or nullopt
// when the host name is not a valid 8.3 name and so is invisible to DOS.
std::optional<std::string> DosNameOfHost(std::string_view host_name);
// The same blank-padded, made without a text: every entry of every folder
// listed passes through here. With `upper_only` a name with a lower-case
// letter counts as invalid: the attribute file spells names as DOS does.
std::optional<FcbName> FcbOfHost(std::string_view host_name, bool upper_only = false);
// The 8.3 name `text` begins with, into `fcb`: how many characters of
// `text` it takes, 0 when it begins with none. The name ends at the first
// character that cannot go on it; a name part or extension too long ends
// there too, so a caller that wants all of `text` compares the count.
size_t ScanFcb(std::string_view text, FcbName& fcb, bool upper_only = false);
// "NAME.EXT" (or "NAME") of a blank-padded name without wildcards.
std::string DosNameOfFcb(const FcbName& name);
// Whether `name` is DosNameOfFcb(fcb), told without making a string.
bool FcbSpells(const FcbName& fcb, std::string_view name);

// One path component as a program wrote it, the way DOS takes it: letters
// upper-cased, trailing blanks and dots dropped, the name cut to 8 and the
// extension to 3 characters. nullopt for a component DOS refuses (an empty
// name, a second dot, a forbidden or non-ASCII character, or a wildcard
// where none is allowed).
std::optional<std::string> CleanComponent(std::string_view text, bool allow_wildcards);
// The same into `out`, whose room is used again; false (and `out` left in
// no particular state) where CleanComponent gives nullopt.
bool CleanComponentInto(std::string_view text, bool allow_wildcards, std::string& out);

bool HasWildcards(std::string_view name);

// "NAME.EXT" into the blank-padded form; a '*' fills the rest of its part
// with '?', so "*" alone matches only names without an extension.
FcbName ToFcb(std::string_view name);
bool FcbMatches(const FcbName& pattern, const FcbName& name);

// a == b, eight characters and three: a lookup compares many.
inline bool FcbSame(const FcbName& a, const FcbName& b) {
  uint64_t x = 0;
  uint64_t y = 0;
  std::memcpy(&x, a.data(), sizeof x);
  std::memcpy(&y, b.data(), sizeof y);
  return x == y && a[8] == b[8] && a[9] == b[9] && a[10] == b[10];
}

static_assert(std::endian::native == std::endian::little, "character i of a name part is byte i of a word");
// Where the name part held as the word `part` has its first blank (8 when
// none): the lowest of the bytes found is found exactly.
inline size_t FirstBlankOf(uint64_t part) {
  constexpr uint64_t Ones = 0x0101010101010101;
  const uint64_t blanks = part ^ (Ones * ' ');
  const uint64_t blank_bytes = (blanks - Ones) & ~blanks & (Ones << 7);
  return blank_bytes == 0 ? 8 : static_cast<size_t>(std::countr_zero(blank_bytes) / 8);
}

// Whether `a` comes before `b` in the order of their text ("NAME.EXT"),
// the order a folder's listing and its attribute file keep, told without
// making the text: where one name part ends, its text goes on with a dot
// or not at all. The name parts are compared eight characters at a step:
// a lookup in a folder of a thousand files makes ten of these comparisons,
// and a listing sorted makes thousands.
inline bool FcbBefore(const FcbName& a, const FcbName& b) {
  constexpr size_t NameChars = 8;
  constexpr size_t ExtensionChars = 3;
  const auto has_extension = [](const FcbName& name) { return name[NameChars] != ' '; };
  uint64_t first = 0;
  uint64_t second = 0;
  std::memcpy(&first, a.data(), NameChars);
  std::memcpy(&second, b.data(), NameChars);
  const uint64_t differs = first ^ second;
  if (differs != 0) {
    const auto at = static_cast<size_t>(std::countr_zero(differs) / 8);
    // A blank both share before it ends both name parts there: the same
    // name part.
    if (FirstBlankOf(first) >= at) {
      const auto x = static_cast<unsigned char>(a[at]);
      const auto y = static_cast<unsigned char>(b[at]);
      if (x == ' ') return (has_extension(a) ? '.' : 0) < y;
      if (y == ' ') return x < (has_extension(b) ? '.' : 0);
      return x < y;
    }
  }
  // The same name part: the blanks that pad an extension sort below every
  // character of one, as the end of a text does. Three characters as one
  // number, the first one highest.
  const auto extension = [](const FcbName& name) {
    return static_cast<uint32_t>(static_cast<unsigned char>(name[NameChars])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(name[NameChars + 1])) << 8 |
           static_cast<unsigned char>(name[NameChars + 2]);
  };
  static_assert(ExtensionChars == 3);
  return extension(a) < extension(b);
}

}  // namespace zv::pc::dos
