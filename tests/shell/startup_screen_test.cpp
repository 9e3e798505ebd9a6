/*
 * Checks the start-up screen cell by cell, both characters and attributes. Rows and columns count
 * from 1, and text is compared as raw code page bytes, so shades and lines appear as hex escapes.
 * The parameterized test looks at the picture under several DOS versions at the first key wait,
 * when the menu already covers part of it; one later test calls DrawStartupScreen directly to see
 * what lies beneath. The others vary the recorded Int13h address, the configuration and the memory
 * settings.
 */
#include "shell/startup_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lowlevel/platform.h"
#include "shell/main_line.h"
#include "support/test_machine.h"

namespace zv::testing {
namespace {

// Screen bytes as the program wrote them (code page 866).
std::string Bytes(const TestRun& run, int row, int column, int count) {
  std::string bytes;
  for (int c = column; c < column + count; ++c) bytes += static_cast<char>(run.Char(row, c));
  return bytes;
}

// Both ends are included, so neighbouring ranges are written as 1 to 70 and 71 to 80.
bool AttrsAre(const TestRun& run, int row, int from, int to, uint8_t attribute) {
  for (int c = from; c <= to; ++c) {
    if (run.Attr(row, c) != attribute) return false;
  }
  return true;
}

const std::string Bar = "\xB3";  // the status bar's single vertical line

struct DosCase {
  std::string version;
  std::string dos_line;  // empty: row 3 stays desk
};

class StartupScreenTest : public ::testing::TestWithParam<DosCase> {};

TEST_P(StartupScreenTest, ShouldShowTheStartupScreenUntilTheFirstKey) {
  const DosCase& c = GetParam();
  TestMachine machine;
  machine.SetTomlLine("version =", "version = \"" + c.version + "\"");
  TestRun run(machine);

  EXPECT_EQ(RunToHalt(run), 124);

  // Title bar.
  EXPECT_EQ(Bytes(run, 1, 1, 80), " Zelvanic '98" + std::string(57, ' ') + "1.50 [034]");
  EXPECT_TRUE(AttrsAre(run, 1, 1, 70, 0x70));
  EXPECT_TRUE(AttrsAre(run, 1, 71, 80, 0x71));

  // The DOS line, or the desk where there is none. The menu's top list
  // stands on the right of this row from column 62 on.
  if (c.dos_line.empty()) {
    EXPECT_EQ(Bytes(run, 3, 1, 61), std::string(61, '\xB0'));
    EXPECT_TRUE(AttrsAre(run, 3, 1, 61, 0x71));
  } else {
    // For 6.22 the line is 14 characters and takes columns 2 to 15, so columns 1 and 16 must be
    // desk again.
    const int width = static_cast<int>(c.dos_line.size());
    EXPECT_EQ(Bytes(run, 3, 2, width), c.dos_line);
    EXPECT_TRUE(AttrsAre(run, 3, 2, 1 + width, 0x70));
    EXPECT_EQ(run.Char(3, 1), 0xB0);
    EXPECT_EQ(run.Char(3, 2 + width), 0xB0);
    EXPECT_EQ(run.Attr(3, 2 + width), 0x71);
  }

  // The hint bar's row now carries the menu's help line for Info, in the
  // hint bar's colours.
  EXPECT_EQ(Bytes(run, 24, 1, 17), " Information ... ");
  EXPECT_TRUE(AttrsAre(run, 24, 1, 80, 0x1F));

  // Status bar: DOS's record and the configuration's entry are both the ROM's.
  EXPECT_EQ(Bytes(run, 25, 1, 80), std::string(7, ' ') + Bar + "   Active  Int13h: F000:EC59" + Bar +
                                       "    Loaded Int13h: F000:EC59" + Bar + "DOS: 614400   ");
  EXPECT_TRUE(AttrsAre(run, 25, 1, 27, 0x70));
  // The first address follows 7 blanks, a bar and a label of 19 characters, which puts it at
  // columns 28 to 36. Another bar and 19 characters put the second at 57 to 65.
  EXPECT_TRUE(AttrsAre(run, 25, 28, 36, 0x72));
  EXPECT_TRUE(AttrsAre(run, 25, 37, 56, 0x70));
  EXPECT_TRUE(AttrsAre(run, 25, 57, 65, 0x72));
  EXPECT_TRUE(AttrsAre(run, 25, 66, 80, 0x70));

  // The desk around the logo, and the logo on its panel.
  EXPECT_EQ(Bytes(run, 2, 1, 80), std::string(80, '\xB0'));
  EXPECT_TRUE(AttrsAre(run, 2, 1, 80, 0x71));
  for (int r = 0; r < 6; ++r) {
    // The rows are compared with the program's own logo, so this checks where it is drawn and not
    // what it looks like.
    EXPECT_EQ(Bytes(run, 16 + r, 3, 75), shell::LogoRows()[static_cast<size_t>(r)]);
    EXPECT_TRUE(AttrsAre(run, 16 + r, 3, 77, 0x7F));
    EXPECT_EQ(run.Attr(16 + r, 2), 0x71);
    EXPECT_EQ(run.Attr(16 + r, 78), 0x71);
  }
  EXPECT_FALSE(run.pc().Screen().cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(DosVersions, StartupScreenTest,
                         ::testing::Values(DosCase{"6.22", " OS: DOS 6.22 "},
                                           DosCase{"7.10", " OS: MS Windows '9x \xA8\xAB\xA8 DOS 7.0 "},
                                           DosCase{"5.00", " OS: DOS 5.0 "}, DosCase{"4.01", ""}),
                         [](const ::testing::TestParamInfo<DosCase>& info) {
                           // GoogleTest does not accept a dot in a parameter's name, so 6.22
                           // becomes Dos622.
                           std::string name = "Dos" + info.param.version;
                           name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
                           return name;
                         });

TEST(StartupScreen, ShouldShowAnActiveAddressOutsideTheBiosInRed) {
  TestMachine machine;
  machine.SetTomlLine("recorded-int13 =", "recorded-int13 = \"9F00:0100\"");
  TestRun run(machine);
  EXPECT_EQ(RunToHalt(run), 124);
  EXPECT_EQ(Bytes(run, 25, 28, 9), "9F00:0100");
  // The low four bits are the foreground colour: 4 is red, where an entry in the ROM gets 2,
  // green.
  EXPECT_TRUE(AttrsAre(run, 25, 28, 36, 0x74));
  // The configuration made at this start-up took the trace's ROM entry.
  EXPECT_EQ(Bytes(run, 25, 57, 9), "F000:EC59");
  EXPECT_TRUE(AttrsAre(run, 25, 57, 65, 0x72));
}

TEST(StartupScreen, ShouldShowNoLoadedEntryWhenNoConfigurationCouldBeMade) {
  TestMachine machine;
  machine.SetTomlLine("recorded-int13 =", "recorded-int13 = \"9F00:0100\"");
  // The hook sits at the address DOS recorded and clears the trap flag, so neither the trace nor
  // DOS's record leads to the ROM entry.
  machine.AppendToml("[[int13-hook]]\naddress = \"9F00:0100\"\ntrap = \"clear\"\n");
  TestRun run(machine);
  EXPECT_EQ(RunToHalt(run), 124);
  EXPECT_EQ(Bytes(run, 25, 28, 9), "9F00:0100");
  EXPECT_EQ(Bytes(run, 25, 57, 9), "0000:0000");
  EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.CFG")));
}

TEST(StartupScreen, ShouldDrawTheEscHintBarBeforeTheMenuCoversIt) {
  TestMachine machine;
  TestRun run(machine);
  // The main line does not run here, so the test sets the 80-column text mode itself before
  // drawing.
  run.kit().crt().TextMode(3);
  shell::DrawStartupScreen(run.program());
  EXPECT_EQ(Bytes(run, 24, 1, 80), " Esc - exit" + std::string(69, ' '));
  EXPECT_TRUE(AttrsAre(run, 24, 1, 80, 0x1F));
  EXPECT_EQ(Bytes(run, 3, 62, 19), std::string(19, '\xB0')) << "nothing but the desk right of the DOS line";
}

struct MemoryCase {
  std::string base_memory_kb;
  std::string psp;
  std::string expected;
};

TEST(FreeMemoryText, ShouldCountFromThePrefixToTheTopOfConventionalMemory) {
  // The result is the memory size in bytes less the prefix's linear address: 640 x 1024 - 0x0A00 x
  // 16 = 655360 - 40960 = 614400.
  const std::vector<MemoryCase> cases = {
      {"640", "0A00", "614400"},
      {"639", "0A00", "613376"},
      {"512", "1000", "458752"},
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.base_memory_kb + " KiB, PSP " + c.psp);
    TestMachine machine;
    machine.SetTomlLine("base-memory-kb =", "base-memory-kb = " + c.base_memory_kb);
    machine.SetTomlLine("psp-segment =", "psp-segment = \"" + c.psp + "\"");
    TestRun run(machine);
    EXPECT_EQ(shell::FreeMemoryText(run.program()), c.expected);
  }
}

}  // namespace
}  // namespace zv::testing
