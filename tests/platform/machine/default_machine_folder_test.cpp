/*
 * Checks how the default machine folder follows from XDG_DATA_HOME and HOME, which reach the
 * function through a lookup callback, so the environment of the test process plays no part.
 */
#include "platform/machine/default_machine_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zv::machine {
namespace {

TEST(DefaultMachineFolder, ShouldFollowTheXdgRule) {
  struct Case {
    std::map<std::string, std::string> environment;
    const char* expected;
  } cases[] = {
      {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}, "/data/zelvanic/machine"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/zelvanic/machine"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/zelvanic/machine"},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/u"}}, "/home/u/.local/share/zelvanic/machine"},
      {{{"XDG_DATA_HOME", "/data"}}, "/data/zelvanic/machine"},
  };
  for (const Case& c : cases) {
    // Answers as getenv does: nullptr for an unset variable, an empty string for one set to
    // nothing. An empty or relative XDG_DATA_HOME must fall back to HOME just as an unset one
    // does.
    const auto lookup = [&c](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(DefaultMachineFolder(lookup), std::filesystem::path(c.expected)) << c.expected;
  }
}

TEST(DefaultMachineFolder, ShouldRefuseWhenThereIsNoHome) {
  EXPECT_THROW(DefaultMachineFolder([](const char*) -> const char* { return nullptr; }), MachineError);
}

}  // namespace
}  // namespace zv::machine
