/*
 * Walks from the drive's host folder down the DOS path, one name at a time, looking each name up
 * on the host and taking over the spelling found there. The lookup lists the folder because a host
 * file system may tell case apart. DosFolderOf, by contrast, only cuts text and never looks at the
 * host.
 */
#include "platform/frontend/dos_host_path.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace zv::frontend {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// When several names differ only in case, the first one the listing yields wins. A folder that
// cannot be opened counts as having no match.
std::optional<std::filesystem::path> Child(const std::filesystem::path& folder, std::string_view name) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (SameName(entry.path().filename().string(), name)) return entry.path();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> HostPathOf(const machine::MachineConfig& config, std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return std::nullopt;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dos_path[0])));
  const auto drive = std::find_if(config.drives.begin(), config.drives.end(),
                                  [&](const machine::DriveMapping& d) { return d.letter == letter; });
  // A drive on a disk partition has no host path.
  if (drive == config.drives.end() || drive->disk) return std::nullopt;
  std::filesystem::path path = drive->host_folder;
  std::string_view rest = dos_path.substr(2);
  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
    if (rest.empty()) break;
    // For the last name find gives npos, which min turns into the rest's length.
    const size_t end = std::min(rest.find('\\'), rest.size());
    const std::string_view name = rest.substr(0, end);
    rest.remove_prefix(end);
    if (name == ".") continue;
    // A parent step is refused, not resolved, so C:\A\..\B gives nothing.
    if (name == "..") return std::nullopt;
    if (const auto found = Child(path, name)) {
      path = *found;
    } else if (rest.find_first_not_of('\\') == std::string_view::npos) {
      // Reached also with trailing backslashes; the name keeps the spelling of the DOS path.
      path /= std::string(name);  // the last name, not there (yet)
    } else {
      return std::nullopt;
    }
  }
  // For "C:" or "C:\" this is the drive's folder itself.
  return path;
}

std::string DosFolderOf(std::string_view dos_path) {
  const size_t slash = dos_path.rfind('\\');
  // Without a backslash only the drive is kept: "C:A.TXT" gives "C:\".
  if (slash == std::string_view::npos) return std::string(dos_path.substr(0, 2)) + "\\";
  return std::string(dos_path.substr(0, slash + 1));
}

}  // namespace zv::frontend
