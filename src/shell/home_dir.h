// HomeDir: the folder that holds the program file, where every data file
// of the program is looked up.
#pragma once

#include <string>
#include <string_view>

namespace zv::shell {

// The directory part of the program's full path (up to its last
// backslash; a drive root keeps its backslash), with a backslash added
// when it ends in neither a backslash nor a colon.
std::string HomeDirOf(std::string_view program_path);

}  // namespace zv::shell
