// Runs a host program the way a shell would run it, without a shell: its
// output collected, its exit status returned, its environment given whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::terminal_test {

struct CommandOutcome {
  int exit_code = -1;  // -1: it could not be started or did not exit normally
  std::string out;
  std::string err;
};

// Runs argv[0] (looked up on PATH when it has no slash) with `environment`
// ("NAME=value" entries) and standard input from /dev/null.
CommandOutcome RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

// This process's environment with `changes` applied: "NAME=value" sets
// NAME, a bare "NAME" removes it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);

// The executable `name` as PATH finds it; nothing when there is none.
std::optional<std::filesystem::path> FindOnPath(std::string_view name);

}  // namespace zv::terminal_test
