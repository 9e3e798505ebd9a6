/*
 * Turns the path text a program passes into a drive number and cleaned 8.3 components, and spells
 * them back as text. The parser settles the drive first, since a relative path starts from that
 * drive's current directory, then walks the text part by part. No file is looked up: errors come
 * from the spelling alone.
 */
#include "platform/pc/dos/dos_path.h"

#include "platform/pc/dos/dos_names.h"

namespace zv::pc::dos {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string DosPath::Text() const {
  std::string out{static_cast<char>('A' + drive), ':', '\\'};
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) out.push_back('\\');
    out += components[i];
  }
  return out;
}

DosError ParseDosPathInto(std::string_view text, int current_drive, const CurrentDirectories& current,
                          bool pattern_last, DosPath& path) {
  path.drive = current_drive;
  if (text.size() >= 2 && text[1] == ':') {
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return DosError::PathNotFound;
    path.drive = letter - 'A';
    text.remove_prefix(2);
  }
  // Components are cleaned into the strings already there; `used` of them
  // count.
  size_t used = 0;
  // Text left empty, as by "C:" alone, also means the current directory. `current_drive` must be 0
  // to 25: nothing checks it before it indexes here.
  if (text.empty() || !IsSeparator(text.front())) {
    path.components = current[path.drive];
    used = path.components.size();
  }
  path.ends_in_separator = !text.empty() && IsSeparator(text.back());

  size_t start = 0;
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::string_view part = text.substr(start, end - start);
    // In "ZV\" a separator follows ZV, so it is not last: wildcards are refused there and a bad
    // name gives PathNotFound.
    bool last = end >= text.size();
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (used > 0) --used;
      continue;
    }
    if (used == path.components.size()) {
      // Room for the usual depth at once, not a reallocation a level.
      if (path.components.capacity() == 0) path.components.reserve(4);
      path.components.emplace_back();
    }
    if (!CleanComponentInto(part, last && pattern_last, path.components[used])) {
      return last ? DosError::FileNotFound : DosError::PathNotFound;
    }
    ++used;
  }
  // Strings dropped by ".." or left from an earlier parse still sit past `used` until this cuts
  // them off.
  path.components.resize(used);
  return DosError::None;
}

DosResult<DosPath> ParseDosPath(std::string_view text, int current_drive, const CurrentDirectories& current,
                                bool pattern_last) {
  DosPath path;
  const DosError error = ParseDosPathInto(text, current_drive, current, pattern_last, path);
  if (error != DosError::None) return error;
  return path;
}

}  // namespace zv::pc::dos
