/*
 * Checks the launcher's command line parser in process, without starting a machine. Good command
 * lines are compared field by field with the options they give, and bad ones must throw
 * OptionError. Between them the tests fix where options end and the program's own words begin.
 */
#include "platform/frontend/launcher_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv::frontend {
namespace {

using Action = LauncherOptions::Action;

LauncherOptions Parse(std::vector<std::string> args) { return ParseLauncherOptions(args); }

TEST(LauncherOptions, ShouldJoinTheProgramsWordsIntoTheCommandTail) {
  // The first word that isn't an option, or a "--", ends the options, and all after it goes to the
  // program untouched, even "--keys". A single dash, as in "-A", already makes a program word.
  // Words are joined by one blank, so "a b" and "c" can't be told apart from three words
  // afterwards.
  const struct {
    std::vector<std::string> args;
    std::string tail;
  } table[] = {
      {{}, ""},
      {{"A"}, "A"},
      {{"--machine", "m", "A", "NL"}, "A NL"},
      {{"--", "--A"}, "--A"},
      {{"--headless", "--", "A", "--keys"}, "A --keys"},
      {{"/A", "--machine", "m"}, "/A --machine m"},  // options only come first
      {{"-A", "db"}, "-A db"},
      {{"a b", "c"}, "a b c"},
  };
  for (const auto& row : table) EXPECT_EQ(Parse(row.args).command_tail, row.tail) << testing::PrintToString(row.args);
}

TEST(LauncherOptions, ShouldReadEveryOptionWithItsValueInEitherSpelling) {
  // Both spellings are mixed here, "--machine /m" and "--screens=shots"; X ends the options.
  const auto options = Parse({"--machine", "/m", "--screens=shots", "--keys", "k.txt", "X"});
  EXPECT_EQ(options.action, Action::Run);
  EXPECT_EQ(options.machine, std::filesystem::path("/m"));
  EXPECT_EQ(options.screens, std::filesystem::path("shots"));
  EXPECT_EQ(options.keys, "k.txt");
  EXPECT_TRUE(options.headless) << "--keys implies --headless";
  EXPECT_EQ(options.command_tail, "X");

  const auto plain = Parse({"--machine=/other"});
  EXPECT_EQ(plain.machine, std::filesystem::path("/other"));
  EXPECT_FALSE(plain.headless);
  EXPECT_FALSE(plain.keys.has_value());
  EXPECT_TRUE(Parse({"--headless"}).headless);
  // A lone dash is a value here, not an option without one.
  EXPECT_EQ(Parse({"--keys", "-"}).keys, "-");
}

TEST(LauncherOptions, ShouldPickTheActionAndLetHelpAndVersionWin) {
  EXPECT_EQ(Parse({"--new-machine", "dir"}).action, Action::NewMachine);
  EXPECT_EQ(Parse({"--new-machine", "dir"}).new_machine, std::filesystem::path("dir"));
  EXPECT_EQ(Parse({"--help"}).action, Action::Help);
  // Parsing settles on the version before it gets to "--bogus", which would be refused by itself.
  EXPECT_EQ(Parse({"--machine", "m", "--version", "--bogus"}).action, Action::Version);
  // After "--" even "--help" is a word for the program, so the action stays Run.
  EXPECT_EQ(Parse({"--", "--help"}).action, Action::Run);
  EXPECT_EQ(LauncherVersion(), "zelvanic 1.50\n");
}

// Each parameter is one whole command line.
class BadCommandLine : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadCommandLine, ShouldBeRefusedWithAReason) {
  try {
    Parse(GetParam());
    // Reached only if Parse returns. FAIL leaves the function without throwing, so the catch below
    // doesn't see it.
    FAIL() << "accepted " << testing::PrintToString(GetParam());
  } catch (const OptionError& error) {
    EXPECT_NE(std::string(error.what()).find("--"), std::string::npos) << "names the option: " << error.what();
  }
}

// Besides unknown names and missing values, the rows hold that an option's name isn't taken as
// another's value, that "--machine=" with nothing behind it is refused, that a plain switch takes
// no value, and that case matters.
INSTANTIATE_TEST_SUITE_P(Table, BadCommandLine,
                         testing::Values(std::vector<std::string>{"--bogus"},
                                         std::vector<std::string>{"--machine"},
                                         std::vector<std::string>{"--machine", "--headless"},
                                         std::vector<std::string>{"--machine="},
                                         std::vector<std::string>{"--keys"},
                                         std::vector<std::string>{"--screens"},
                                         std::vector<std::string>{"--new-machine"},
                                         std::vector<std::string>{"--headless=yes"},
                                         std::vector<std::string>{"--headless", "--Machine", "m"},
                                         std::vector<std::string>{"---"}));

}  // namespace
}  // namespace zv::frontend
