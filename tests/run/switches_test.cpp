/*
 * Follows the switches from the DOS command tail to the flags that steer a run. The tail is split
 * into words, each word is normalized, whole words set the switch flags, and these are combined
 * with the configuration's toggles into the skip flags. The helpers are tested alone first, then
 * the full path through ReadCommandLine, then the combination by itself.
 */
#include "run/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/configuration.h"
#include "support/test_machine.h"

namespace zv::testing {
namespace {

TEST(CommandLineWords, ShouldSplitAtBlanksAndTabsOnly) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(run::CommandLineWords(""), Words{});
  EXPECT_EQ(run::CommandLineWords(" A"), Words{"A"});
  EXPECT_EQ(run::CommandLineWords("  a\t/nl   -Db  "), (Words{"a", "/nl", "-Db"}));
  // Neither a dash inside a word nor a comma separates, so this stays one word, and
  // ReadCommandLine finds no switch in it.
  EXPECT_EQ(run::CommandLineWords(" -A-NL,x"), Words{"-A-NL,x"});
  EXPECT_EQ(run::CommandLineWords(" A\rNL"), Words{"A"}) << "a PSP tail ends at its carriage return";
}

// Only one prefix goes: "--A" becomes "-A", which matches no switch, and a lone "-" becomes an
// empty word.
TEST(SwitchWord, ShouldUpperCaseLatinLettersAndDropOnePrefix) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a", "A"},        {"-A", "A"},    {"/a", "A"},     {"-Db", "DB"},   {"--A", "-A"},
      {"/-a", "-A"},     {"-", ""},      {"/", ""},       {"nl-", "NL-"},  {"a/", "A/"},
      // Cyrillic letters (code page 866) are not converted.
      {"\xA0\xE1", "\xA0\xE1"},
      {"\x84\xa1", "\x84\xA1"},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(run::SwitchWord(word), expected) << word;
}

struct SwitchCase {
  std::string tail;
  bool auto_mode, debug, np, nf, nl;
};

TEST(ReadCommandLine, ShouldSetTheFlagsOfWholeWordsOnly) {
  const std::vector<SwitchCase> cases = {
      {"", false, false, false, false, false},
      {"a", true, false, false, false, false},
      {"-A", true, false, false, false, false},
      {"/A", true, false, false, false, false},
      {"/a", true, false, false, false, false},
      {"-Db", false, true, false, false, false},
      {"/DB db", false, true, false, false, false},
      {"np NF /nl", false, false, true, true, true},
      {"NL A NL", true, false, false, false, true},
      {"-A-NL", false, false, false, false, false},
      {"--A", false, false, false, false, false},
      {"- /", false, false, false, false, false},
      {"AUTO A1 NPX XNP", false, false, false, false, false},
      {"\tnp\t", false, false, true, false, false},
  };
  TestMachine machine;
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE("tail \"" + c.tail + "\"");
    // A new run for each row, so that no flag carries over from the row before; the machine itself
    // is shared.
    TestRun run(machine, "", c.tail);
    Program& program = run.program();
    // With all three toggles on, the skip flags can only come from the switches. ReadCommandLine
    // has to work them out itself, as ComputeSkipFlags is not called here.
    run::SetIdeToggle(program, 1);
    run::SetDriveAToggle(program, 1);
    run::SetLogToggle(program, 1);
    run::ReadCommandLine(program);
    EXPECT_EQ(program.AutoMode, c.auto_mode);
    EXPECT_EQ(program.DebugReport, c.debug);
    EXPECT_EQ(program.SwitchNP, c.np);
    EXPECT_EQ(program.SwitchNF, c.nf);
    EXPECT_EQ(program.SwitchNL, c.nl);
    EXPECT_EQ(program.SkipIdeRead, c.np);
    EXPECT_EQ(program.SkipDriveA, c.nf);
    EXPECT_EQ(program.LogOff, c.nl);
  }
}

TEST(ComputeSkipFlags, ShouldSkipWhenTheSwitchIsGivenOrTheToggleIsOff) {
  TestMachine machine;
  TestRun run(machine);
  Program& program = run.program();
  // Bit 0 is the switch and bit 1 the toggle. Only bits = 2, no switch and the toggle on, must
  // leave the flags clear; 0 skips because of the toggle, 1 and 3 because of the switch.
  for (int bits = 0; bits < 4; ++bits) {
    const bool switch_given = bits & 1;
    const uint8_t toggle = (bits & 2) ? 1 : 0;
    program.SwitchNP = program.SwitchNF = program.SwitchNL = switch_given;
    run::SetIdeToggle(program, toggle);
    run::SetDriveAToggle(program, toggle);
    run::SetLogToggle(program, toggle);
    run::ComputeSkipFlags(program);
    const bool skip = switch_given || toggle == 0;
    EXPECT_EQ(program.SkipIdeRead, skip) << bits;
    EXPECT_EQ(program.SkipDriveA, skip) << bits;
    EXPECT_EQ(program.LogOff, skip) << bits;
  }
}

// The toggles differ from each other, so a flag computed from the wrong one would show.
TEST(ComputeSkipFlags, ShouldFollowEachToggleOnItsOwn) {
  TestMachine machine;
  TestRun run(machine);
  Program& program = run.program();
  run::SetIdeToggle(program, 0);
  run::SetDriveAToggle(program, 1);
  run::SetLogToggle(program, 1);
  run::ComputeSkipFlags(program);
  EXPECT_TRUE(program.SkipIdeRead);
  EXPECT_FALSE(program.SkipDriveA);
  EXPECT_FALSE(program.LogOff);
  // A toggle turned back on in the menu counts at the next computation.
  run::SetIdeToggle(program, 1);
  run::SetLogToggle(program, 0);
  // The second computation must clear a flag as well as set one: SkipIdeRead goes back to false
  // while LogOff becomes true.
  run::ComputeSkipFlags(program);
  EXPECT_FALSE(program.SkipIdeRead);
  EXPECT_TRUE(program.LogOff);
}

}  // namespace
}  // namespace zv::testing
