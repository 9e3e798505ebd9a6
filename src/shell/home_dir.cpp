#include "shell/home_dir.h"

#include "platform/toolkit/text_strings.h"

namespace zv::shell {

std::string HomeDirOf(std::string_view program_path) {
  std::string dir = toolkit::JustPathName(program_path);
  // A bare name has no directory part: its files are in the current one.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir.push_back('\\');
  return dir;
}

}  // namespace zv::shell
