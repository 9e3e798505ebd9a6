#include "platform/pc/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zv::pc::dos {
namespace {

constexpr size_t NameChars = 8;
constexpr size_t ExtensionChars = 3;

// Letters, digits and the punctuation DOS accepts in a name. Blanks are left
// out: DOS keeps them only as padding. A table, since every character of
// every name DOS is handed or lists passes through here.
constexpr std::array<bool, 256> NameCharTable = [] {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = table[c - 'A' + 'a'] = true;
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (char c : std::string_view("!#$%&'()-@^_`{}~")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool IsNameChar(char c) { return NameCharTable[static_cast<unsigned char>(c)]; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool AllNameChars(std::string_view part, bool allow_wildcards) {
  for (char c : part) {
    if (!IsNameChar(c) && !(allow_wildcards && (c == '?' || c == '*'))) return false;
  }
  return true;
}

std::string Joined(std::string_view name, std::string_view extension) {
  std::string out(name.size() + (extension.empty() ? 0 : 1 + extension.size()), '.');
  std::transform(name.begin(), name.end(), out.begin(), Upper);
  if (!extension.empty()) std::transform(extension.begin(), extension.end(), out.begin() + name.size() + 1, Upper);
  return out;
}

std::string_view TrimmedBlanks(std::string_view part) {
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  return part;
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

std::optional<std::string> DosNameOfHost(std::string_view host_name) {
  size_t dot = host_name.find('.');
  std::string_view name = host_name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view{} : host_name.substr(dot + 1);
  if (name.empty() || name.size() > NameChars) return std::nullopt;
  if (dot != std::string_view::npos && (extension.empty() || extension.size() > ExtensionChars)) return std::nullopt;
  if (!AllNameChars(name, false) || !AllNameChars(extension, false)) return std::nullopt;
  return Joined(name, extension);
}

std::optional<std::string> CleanComponent(std::string_view text, bool allow_wildcards) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.remove_suffix(1);
  size_t dot = text.find('.');
  std::string_view name = TrimmedBlanks(text.substr(0, dot));
  std::string_view extension = dot == std::string_view::npos ? std::string_view{} : TrimmedBlanks(text.substr(dot + 1));
  if (name.empty() || extension.find('.') != std::string_view::npos) return std::nullopt;
  if (!AllNameChars(name, allow_wildcards) || !AllNameChars(extension, allow_wildcards)) return std::nullopt;
  return Joined(name.substr(0, NameChars), extension.substr(0, ExtensionChars));
}

bool HasWildcards(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return c == '?' || c == '*'; });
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
