// zelvanic: runs the program on a virtual PC, in this terminal or headless.
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/frontend/launcher.h"
#include "shell/main_line.h"

namespace {

std::filesystem::path ExecutableFolder(const char* argv0) {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) self = std::filesystem::absolute(argv0, error);
  return self.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const zv::frontend::LauncherHost host{
      .environment = [](const char* name) -> const char* { return std::getenv(name); },
      .executable_folder = ExecutableFolder(argc > 0 ? argv[0] : "zelvanic"),
      .terminal = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1,
      .in = std::cin,
      .out = std::cout,
      .err = std::cerr,
  };
  try {
    return zv::frontend::RunLauncher(args, host, zv::shell::RunProgram);
  } catch (const std::exception& error) {
    std::cerr << "zelvanic: " << error.what() << '\n';
    return zv::frontend::ExitInternalError;
  }
}
