#include "platform/pc/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

namespace zv::pc::dos {
namespace {

constexpr size_t NameChars = 8;
constexpr size_t ExtensionChars = 3;

// Letters, digits and the punctuation DOS accepts in a name, each as DOS
// keeps it (letters upper case); 0 for the rest. Blanks are left out: DOS
// keeps them only as padding. A table, since every character of every name
// DOS is handed or lists passes through here; a second one takes the
// wildcards of a pattern too.
constexpr std::array<char, 256> KeptChar = [] {
  std::array<char, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = table[c - 'A' + 'a'] = static_cast<char>(c);
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<char>(c);
  for (char c : std::string_view("!#$%&'()-@^_`{}~")) table[static_cast<unsigned char>(c)] = c;
  return table;
}();
// The characters of a name already spelled as DOS keeps it.
constexpr std::array<char, 256> KeptUpperChar = [] {
  std::array<char, 256> table = KeptChar;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = 0;
  return table;
}();
constexpr std::array<char, 256> KeptPatternChar = [] {
  std::array<char, 256> table = KeptChar;
  table['?'] = '?';
  table['*'] = '*';
  return table;
}();

// Checks every character of `part` and writes the first `keep` of them,
// as DOS keeps them, from `into` on: one pass for both. The count written.
std::optional<size_t> KeepPart(std::string_view part, const std::array<char, 256>& table, size_t keep, char* into) {
  for (size_t i = 0; i < part.size(); ++i) {
    const char kept = table[static_cast<unsigned char>(part[i])];
    if (kept == 0) return std::nullopt;
    if (i < keep) into[i] = kept;
  }
  return std::min(part.size(), keep);
}

// "NAME.EXT" into `out`, the name cut to 8 characters and the extension to 3.
bool Keep(std::string_view name, std::string_view extension, bool allow_wildcards, std::string& out) {
  const std::array<char, 256>& table = allow_wildcards ? KeptPatternChar : KeptChar;
  std::array<char, NameChars + 1 + ExtensionChars> kept;
  const auto name_chars = KeepPart(name, table, NameChars, kept.data());
  if (!name_chars) return false;
  size_t length = *name_chars;
  if (!extension.empty()) {
    kept[length++] = '.';
    const auto extension_chars = KeepPart(extension, table, ExtensionChars, kept.data() + length);
    if (!extension_chars) return false;
    length += *extension_chars;
  }
  out.assign(kept.data(), length);
  return true;
}

std::string_view TrimmedBlanks(std::string_view part) {
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  return part;
}

// "NAME.EXT" of a blank-padded name, put together in `text`: its length.
size_t SpellFcb(const FcbName& name, std::array<char, NameChars + 1 + ExtensionChars>& text) {
  size_t length = 0;
  while (length < NameChars && name[length] != ' ') {
    text[length] = name[length];
    ++length;
  }
  if (name[NameChars] != ' ') {
    text[length++] = '.';
    for (size_t i = NameChars; i < NameChars + ExtensionChars && name[i] != ' '; ++i) text[length++] = name[i];
  }
  return length;
}

void FillPart(std::string_view part, char* into, size_t width) {
  size_t i = 0;
  for (; i < width && i < part.size(); ++i) {
    if (part[i] == '*') break;
    into[i] = part[i];
  }
  char rest = (i < part.size() && part[i] == '*') ? '?' : ' ';
  for (; i < width; ++i) into[i] = rest;
}

}  // namespace

size_t ScanFcb(std::string_view text, FcbName& fcb, bool upper_only) {
  // Every entry of every folder listed comes through here.
  const std::array<char, 256>& table = upper_only ? KeptUpperChar : KeptChar;
  constexpr FcbName Blank = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  fcb = Blank;
  const size_t size = text.size();
  const size_t name_end = std::min(size, NameChars);
  size_t at = 0;
  for (; at < name_end; ++at) {
    const char kept = table[static_cast<unsigned char>(text[at])];
    if (kept == 0) break;
    fcb[at] = kept;
  }
  if (at == 0) return 0;
  if (at == size || text[at] != '.') return at;
  const size_t start = ++at;
  const size_t extension_end = std::min(size, start + ExtensionChars);
  for (; at < extension_end; ++at) {
    const char kept = table[static_cast<unsigned char>(text[at])];
    if (kept == 0) break;
    fcb[NameChars + at - start] = kept;
  }
  // A dot with no extension after it.
  return at == start ? 0 : at;
}

std::optional<FcbName> FcbOfHost(std::string_view host_name, bool upper_only) {
  FcbName fcb;
  if (host_name.empty() || ScanFcb(host_name, fcb, upper_only) != host_name.size()) return std::nullopt;
  return fcb;
}

std::optional<std::string> DosNameOfHost(std::string_view host_name) {
  auto fcb = FcbOfHost(host_name);
  if (!fcb) return std::nullopt;
  return DosNameOfFcb(*fcb);
}

std::string DosNameOfFcb(const FcbName& name) {
  std::array<char, NameChars + 1 + ExtensionChars> text;
  return std::string(text.data(), SpellFcb(name, text));
}

bool FcbSpells(const FcbName& fcb, std::string_view name) {
  // Told a word at a step: every line of an attribute file and every
  // look-up's find is checked here.
  uint64_t part = 0;
  std::memcpy(&part, fcb.data(), sizeof part);
  // The name part ends where its padding begins.
  const size_t length = FirstBlankOf(part);
  size_t extension = 0;
  while (extension < ExtensionChars && fcb[NameChars + extension] != ' ') ++extension;
  if (name.size() != length + (extension == 0 ? 0 : 1 + extension)) return false;
  if (length == NameChars) {
    uint64_t text = 0;
    std::memcpy(&text, name.data(), sizeof text);
    if (text != part) return false;
  } else {
    for (size_t i = 0; i < length; ++i) {
      if (name[i] != fcb[i]) return false;
    }
  }
  if (extension == 0) return true;
  if (name[length] != '.') return false;
  for (size_t i = 0; i < extension; ++i) {
    if (name[length + 1 + i] != fcb[NameChars + i]) return false;
  }
  return true;
}

bool CleanComponentInto(std::string_view text, bool allow_wildcards, std::string& out) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.remove_suffix(1);
  size_t dot = text.find('.');
  std::string_view name = TrimmedBlanks(text.substr(0, dot));
  std::string_view extension = dot == std::string_view::npos ? std::string_view{} : TrimmedBlanks(text.substr(dot + 1));
  // A second dot is no name character: the extension's check refuses it.
  if (name.empty()) return false;
  return Keep(name, extension, allow_wildcards, out);
}

std::optional<std::string> CleanComponent(std::string_view text, bool allow_wildcards) {
  std::string out;
  if (!CleanComponentInto(text, allow_wildcards, out)) return std::nullopt;
  return out;
}

bool HasWildcards(std::string_view name) {
  if (name.empty()) return false;
  return std::memchr(name.data(), '?', name.size()) != nullptr || std::memchr(name.data(), '*', name.size()) != nullptr;
}

FcbName ToFcb(std::string_view name) {
  FcbName fcb;
  size_t dot = name.find('.');
  FillPart(name.substr(0, dot), fcb.data(), NameChars);
  FillPart(dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1), fcb.data() + NameChars,
           ExtensionChars);
  return fcb;
}

bool FcbMatches(const FcbName& pattern, const FcbName& name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

}  // namespace zv::pc::dos
