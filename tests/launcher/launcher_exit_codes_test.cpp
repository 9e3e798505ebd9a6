// The launcher's own exit codes, from the built binary as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher_fixture.h"

namespace zv::launcher_test {
namespace {

// Counts newline characters, not stretches of text: "a\nb" gives 1, so a last row without its line
// end goes uncounted.
int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Every row must end in 64 with the reason on standard error alone. The rows share one data home,
// which the test itself never makes, so the single check after the loop covers them all.
TEST(LauncherExitCodes, ShouldRefuseBadCommandLinesWith64BeforeTouchingAnyMachine) {
  ScratchFolder scratch;
  const auto bad_script = scratch.Write("bad.keys", "Enter\n  Entr\n");
  const auto data_home = scratch / "data";
  const struct {
    std::vector<std::string> args;
    std::string says;
  } table[] = {
      {{"--bogus"}, "--bogus"},
      {{"--machine"}, "--machine"},
      {{"--headless", "--keys"}, "--keys"},
      {{"--screens", "--headless"}, "--screens"},
      {{"--version=2"}, "--version"},
      {{"--keys", (scratch / "missing.keys").string()}, "missing.keys"},
      {{"--keys", scratch.path().string()}, scratch.path().filename().string()},
      {{"--keys", bad_script.string()}, "line 2, column 3: \"Entr\""},
      {{"--screens", bad_script.string()}, "bad.keys"},
      {{"--answer", "maybe"}, "default, yes or no"},
      {{"--answer"}, "--answer"},
      {{"--report"}, "--report"},
      {{"--status=1"}, "--status"},
  };
  for (const auto& row : table) {
    const RunOutcome outcome = RunZelvanic(row.args, data_home);
    EXPECT_EQ(outcome.exit_code, 64) << testing::PrintToString(row.args);
    // rfind from position 0 can match only at the very start, so this is a prefix check: nothing
    // may be printed ahead of the program's name.
    EXPECT_EQ(outcome.err.rfind("zelvanic: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(row.says), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(data_home)) << "a bad command line made the default machine";
}

TEST(LauncherExitCodes, ShouldAnswerHelpAndVersionWithZero) {
  ScratchFolder scratch;
  const RunOutcome version = RunZelvanic({"--version"}, scratch / "data");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "zelvanic 1.50\n");
  // The help wins over a machine folder given before it. The test makes no folder "m", and a
  // missing machine would otherwise end in 66.
  const RunOutcome help = RunZelvanic({"--machine", "m", "--help"}, scratch / "data");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--new-machine DIR"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(scratch / "data"));
}

TEST(LauncherExitCodes, ShouldRefuseAnUnusableMachineFolderWith66NamingFileAndKey) {
  ScratchFolder scratch;
  // Made once as the pattern that each row copies. Without it the copies below would throw, so the
  // test stops here if it fails.
  ASSERT_EQ(RunZelvanic({"--new-machine", (scratch / "good").string()}, scratch / "data").exit_code, 0);
  const struct {
    std::string toml;
    // Words that must each turn up in the message. The row with the unclosed "[dos" header names
    // just the file, as the text breaks before any key can be read; the disk row looks for the key
    // and the image that isn't there.
    std::vector<std::string> named;
  } table[] = {
      {"[bios]\nbase-memory-kb = 9999\n", {"machine.toml", "base-memory-kb"}},
      {"[dos\nversion = \"6.22\"\n", {"machine.toml"}},
      {"[dos]\nenvironment = \"beos\"\n", {"machine.toml", "environment"}},
      {"[[disk]]\ndrive = 0x80\nimage = \"disks/none.img\"\n", {"image", "none.img"}},
  };
  int n = 0;
  for (const auto& row : table) {
    // A fresh number per row gives broken0 to broken3, so no row sees the settings of the one
    // before.
    const auto machine = scratch / ("broken" + std::to_string(n++));
    std::filesystem::copy(scratch / "good", machine, std::filesystem::copy_options::recursive);
    // Write takes a name below the scratch folder, so only the last part of the machine's path is
    // passed. The file is truncated on opening: the row's text replaces the good settings whole
    // and isn't added to them.
    scratch.Write(machine.filename().string() + "/machine.toml", row.toml);
    const RunOutcome outcome = RunZelvanic({"--machine", machine.string()}, scratch / "data");
    EXPECT_EQ(outcome.exit_code, 66) << row.toml;
    for (const auto& word : row.named) EXPECT_NE(outcome.err.find(word), std::string::npos) << outcome.err;
  }
  const RunOutcome missing = RunZelvanic({"--machine", (scratch / "nowhere").string()}, scratch / "data");
  EXPECT_EQ(missing.exit_code, 66);
  EXPECT_NE(missing.err.find("nowhere"), std::string::npos) << missing.err;
}

TEST(LauncherExitCodes, ShouldRefuseToMakeANewMachineOverAFolderInUse) {
  ScratchFolder scratch;
  // Write makes the folder "used" along with the file, so the launcher finds a folder that exists
  // and isn't empty. The file must come through with its contents unchanged.
  scratch.Write("used/notes.txt", "mine");
  const RunOutcome outcome = RunZelvanic({"--new-machine", (scratch / "used").string()}, scratch / "data");
  EXPECT_EQ(outcome.exit_code, 66);
  EXPECT_EQ(ReadFile(scratch / "used" / "notes.txt"), "mine");
}

TEST(LauncherExitCodes, ShouldEndWith124AndTheFinalDumpWhenTheKeyScriptRunsOut) {
  ScratchFolder scratch;
  const auto machine = scratch / "machine";
  ASSERT_EQ(RunZelvanic({"--new-machine", machine.string()}, scratch / "data").exit_code, 0);
  ASSERT_TRUE(std::filesystem::is_regular_file(machine / "machine.toml"));
  // The script is valid but holds only a remark, so it gets past the checks that end in 64 and
  // runs dry at the program's first wait for a key.
  const auto empty = scratch.Write("empty.keys", "# nothing to press\n");

  const RunOutcome outcome =
      RunZelvanic({"--machine", machine.string(), "--keys", empty.string(), "--screens", (scratch / "shots").string()},
                  scratch / "data");

  EXPECT_EQ(outcome.exit_code, 124);
  EXPECT_NE(outcome.err.find("zelvanic: key script used up while the program waits for a key"), std::string::npos)
      << outcome.err;
  const std::string text = ReadFile(scratch / "shots" / "final.txt");
  const std::string attributes = ReadFile(scratch / "shots" / "final.attr");
  EXPECT_EQ(CountLines(text), 25);
  // 161 is 2 * 80 + 1, so the size comes to 4025 bytes for the 25 rows. A size check also catches
  // a short row that a count of lines would miss.
  EXPECT_EQ(attributes.size(), 25u * 161u);
  EXPECT_FALSE(std::filesystem::exists(scratch / "data")) << "--machine was given; the default is not needed";
}

TEST(LauncherExitCodes, ShouldMakeTheDefaultMachineOnFirstUseAndSaySo) {
  ScratchFolder scratch;
  // No key script is given, and the run still ends in 124 because standard input has nothing to
  // offer. The order of the two runs matters: they share a data home, and the second must find the
  // machine the first one made.
  const RunOutcome first = RunZelvanic({"--headless"}, scratch / "data");
  EXPECT_EQ(first.exit_code, 124);
  EXPECT_NE(first.err.find("made a new machine in " + (scratch / "data" / "zelvanic" / "machine").string()),
            std::string::npos)
      << first.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "data" / "zelvanic" / "machine" / "machine.toml"));

  const RunOutcome second = RunZelvanic({"--headless"}, scratch / "data");
  EXPECT_EQ(second.exit_code, 124);
  EXPECT_EQ(second.err.find("made a new machine"), std::string::npos) << second.err;
}

}  // namespace
}  // namespace zv::launcher_test
