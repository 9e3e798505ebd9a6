/*
 * Runs the loading and saving of the configuration record on a test machine and checks the result
 * twice: in the Program's fields and in the bytes of VI98.CFG. A test first shapes the machine,
 * with changed TOML lines or a prepared file, and only then opens a ConfigRun on it and calls
 * LoadConfiguration. The file belongs to the TestMachine and not to the run, so a second run on
 * the same machine finds what the first one left. Offsets into the record are written out as
 * numbers, so a shifted field fails here.
 */
#include "run/configuration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lowlevel/platform.h"
#include "lowlevel/dos_runtime.h"
#include "run/scrambler.h"
#include "support/full_disk.h"
#include "support/test_machine.h"

namespace zv::testing {
namespace {

// The same file that the tests reach as machine.Home("VI98.CFG"): attributes are asked for through
// the DOS layer under this name, contents are read directly.
constexpr const char* ConfigDosPath = "C:\\ZV\\VI98.CFG";

// Low byte first: 0x34, 0x12 gives 0x1234. Nothing checks the range, so callers assert the file's
// size before they read.
uint16_t WordAt(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
// Low word first. The high word is widened to 32 unsigned bits before the shift, because as a
// plain int a value from 0x8000 up would run into the sign bit.
uint32_t LongAt(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{WordAt(bytes, at)} | (uint32_t{WordAt(bytes, at + 2)} << 16);
}

// Returns all the attribute bits, so comparing the result for equality with AttrHidden also proves
// that no other bit is set. A failed call is reported by EXPECT, since ASSERT cannot be used in a
// function that returns a value.
uint16_t Attributes(TestRun& run) {
  uint16_t attributes = 0;
  EXPECT_EQ(lowlevel::GetFileAttributes(run.pc(), ConfigDosPath, attributes), 0);
  return attributes;
}

// A run whose start-up has got as far as the configuration.
class ConfigRun {
 public:
  // HomeDir is set by hand and must name the directory in ConfigDosPath, or the attribute checks
  // would look at another file.
  explicit ConfigRun(const TestMachine& machine) : run_(machine) { run_.program().HomeDir = "C:\\ZV\\"; }
  TestRun& run() { return run_; }
  Program& program() { return run_.program(); }

 private:
  TestRun run_;
};

// Turns a program end into its exit code. -1 means that the action returned normally; any other
// exception passes through and fails the test.
int ExitCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramEnd& end) {
    return end.code();
  }
  return -1;
}

TEST(LoadConfiguration, ShouldCreateTheFileOnTheFirstStartUp) {
  TestMachine machine;
  ConfigRun config(machine);
  Program& program = config.program();
  program.BiosRomSum = 0;  // not taken yet at this point of the start-up

  run::LoadConfiguration(program);

  EXPECT_TRUE(program.ConfigCreated);
  const std::vector<uint8_t> file = ReadFileBytes(machine.Home("VI98.CFG"));
  ASSERT_EQ(file.size(), run::ConfigRecordSize);
  EXPECT_EQ(std::vector<uint8_t>(program.Config.begin(), program.Config.end()), file);

  // The header is a length byte followed by its text, in a field of 101 bytes; the check after it
  // wants zeros from the end of the text up to byte 100.
  const std::string header(file.begin() + 1, file.begin() + 1 + file[0]);
  EXPECT_EQ(header, run::ConfigHeaderText);
  EXPECT_TRUE(std::all_of(file.begin() + 1 + file[0], file.begin() + 101, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(WordAt(file, 101), 5428);
  EXPECT_EQ(LongAt(file, 103), 0u);
  EXPECT_EQ(file[107], 1);
  EXPECT_EQ(LongAt(file, 108), 0u);
  EXPECT_EQ(file[112], 0);
  EXPECT_EQ(file[113], 1);
  EXPECT_EQ(WordAt(file, 114), 0);
  EXPECT_EQ(file[116], 1);
  // A far address is stored offset first, then segment, so these two words are F000:EC59, the
  // value expected in BiosEntry below.
  EXPECT_EQ(WordAt(file, 117), 0xEC59);
  EXPECT_EQ(WordAt(file, 119), 0xF000);
  EXPECT_EQ(WordAt(file, 633), 1);

  // The filler: 512 values 0-99 under the scrambler, not all the same.
  std::vector<uint8_t> filler(file.begin() + 121, file.begin() + 633);
  run::Unscramble(filler);
  EXPECT_TRUE(std::all_of(filler.begin(), filler.end(), [](uint8_t b) { return b < 100; }));
  // 512 random draws from 100 values would hit nearly all of them, while a constant fill gives
  // one, so 50 leaves a wide margin on both sides.
  EXPECT_GT(std::set<uint8_t>(filler.begin(), filler.end()).size(), 50u);

  EXPECT_EQ(program.BiosEntry, (FarAddress{0xF000, 0xEC59}));
  EXPECT_EQ(Attributes(config.run()), lowlevel::AttrHidden);
}

// A disk that fills up during the write (a file size limit below the
// record's size stands in for it) must not leave a cut file behind, which
// every later run would refuse with 161.
TEST(LoadConfiguration, ShouldLeaveNoCutFileWhenTheDiskFillsUp) {
  TestMachine machine;
  const auto create_on_a_full_disk = [&] {
    // The limit of 512 bytes lets the write begin but not finish. The second function turns the
    // run-time error into a verdict, which depends on whether the file still exists.
    WriteOnAFullDisk<lowlevel::RunTimeError>(
        512,
        [&] {
          ConfigRun config(machine);
          run::LoadConfiguration(config.program());
        },
        [&](const lowlevel::RunTimeError& error) {
          const bool left = std::filesystem::exists(machine.Home("VI98.CFG"));
          return FullDiskVerdict{!left, "run-time error " + std::to_string(error.code()) + ", " +
                                            (left ? "a cut file LEFT" : "no file left")};
        });
  };
  // The death test runs in a child process, so the size limit does not reach the run that follows.
  EXPECT_EXIT(create_on_a_full_disk(), ::testing::ExitedWithCode(FullDiskSound), "no file left");

  ConfigRun config(machine);
  run::LoadConfiguration(config.program());
  EXPECT_EQ(ReadFileBytes(machine.Home("VI98.CFG")).size(), run::ConfigRecordSize);
}

TEST(LoadConfiguration, ShouldKeepDosRecordWhenBothWaysFindTheBios) {
  TestMachine machine;
  // Also in segment F000 but different from the traced F000:EC59, so the offset in the file tells
  // which of the two was kept.
  machine.SetTomlLine("recorded-int13 =", "recorded-int13 = \"F000:1234\"");
  ConfigRun config(machine);
  Program& program = config.program();

  run::LoadConfiguration(program);

  const std::vector<uint8_t> file = ReadFileBytes(machine.Home("VI98.CFG"));
  ASSERT_EQ(file.size(), run::ConfigRecordSize);
  EXPECT_EQ(WordAt(file, 117), 0x1234);
  EXPECT_EQ(WordAt(file, 119), 0xF000);
  EXPECT_EQ(program.BiosEntry, (FarAddress{0xF000, 0x1234}));
  // The segment goes back to what it was before the creation; the start-up
  // probe fills it in properly later.
  EXPECT_EQ(program.Int13BeforeOs.segment, 0x0000);
}

TEST(LoadConfiguration, ShouldTakeTheTraceWhenDosRecordIsNotInTheBios) {
  TestMachine machine;
  // C800 lies outside the BIOS segment, so this record must be passed over, and the trace has to
  // get past the hook at 9F00:0100 to reach F000:EC59.
  machine.SetTomlLine("recorded-int13 =", "recorded-int13 = \"C800:0256\"");
  machine.AppendToml("[[int13-hook]]\naddress = \"9F00:0100\"\n");
  ConfigRun config(machine);
  run::LoadConfiguration(config.program());
  const std::vector<uint8_t> file = ReadFileBytes(machine.Home("VI98.CFG"));
  ASSERT_EQ(file.size(), run::ConfigRecordSize);
  EXPECT_EQ(WordAt(file, 117), 0xEC59);
  EXPECT_EQ(WordAt(file, 119), 0xF000);
}

TEST(LoadConfiguration, ShouldWriteNoFileWhenNeitherWayFindsTheBios) {
  TestMachine machine;
  machine.SetTomlLine("recorded-int13 =", "recorded-int13 = \"9F00:0100\"");
  machine.AppendToml("[[int13-hook]]\naddress = \"9F00:0100\"\ntrap = \"clear\"\n");
  ConfigRun config(machine);
  Program& program = config.program();

  run::LoadConfiguration(program);

  EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.CFG")));
  // ConfigCreated is set even though no file was written; ConfigOnDisk is what tells the two cases
  // apart. The toggles stay 0 here, whereas a created record has them at 1.
  EXPECT_TRUE(program.ConfigCreated);
  EXPECT_EQ(program.BiosEntry, FarAddress{});
  EXPECT_EQ(run::IdeToggle(program), 0);
  EXPECT_EQ(run::DriveAToggle(program), 0);
  EXPECT_EQ(run::LogToggle(program), 0);
  EXPECT_EQ(run::HardDiskCount(program), 0);
  EXPECT_FALSE(program.ConfigOnDisk);
  // A later save has no file to rewrite: it writes none and the run goes on.
  EXPECT_NO_THROW(run::SaveConfiguration(program));
  EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.CFG")));
}

TEST(LoadConfiguration, ShouldReadAnExistingFile) {
  TestMachine machine;
  std::vector<uint8_t> record(run::ConfigRecordSize, 0);
  record[107] = 0;     // IDE off
  record[113] = 1;     // drive A: on
  record[116] = 0;     // log off
  record[117] = 0x34;  // entry F000:1234
  record[118] = 0x12;
  record[119] = 0x00;
  record[120] = 0xF0;
  record[633] = 2;
  record[200] = 0x99;  // filler as it is, never looked at
  WriteFileBytes(machine.Home("VI98.CFG"), record);
  ConfigRun config(machine);
  Program& program = config.program();

  run::LoadConfiguration(program);

  EXPECT_FALSE(program.ConfigCreated);
  EXPECT_EQ(std::vector<uint8_t>(program.Config.begin(), program.Config.end()), record);
  EXPECT_EQ(program.BiosEntry, (FarAddress{0xF000, 0x1234}));
  EXPECT_EQ(run::IdeToggle(program), 0);
  EXPECT_EQ(run::DriveAToggle(program), 1);
  EXPECT_EQ(run::LogToggle(program), 0);
  EXPECT_EQ(run::HardDiskCount(program), 2);
  // The file was written without the attribute, so loading hides an existing file too, yet leaves
  // its bytes alone.
  EXPECT_EQ(Attributes(config.run()), lowlevel::AttrHidden);
  EXPECT_EQ(ReadFileBytes(machine.Home("VI98.CFG")), record);
}

TEST(LoadConfiguration, ShouldReadTheFirstRecordOfALongerFile) {
  TestMachine machine;
  std::vector<uint8_t> bytes(1000);
  // The product wraps at 256, so i = 37 gives 259 and is stored as 3. As 7 is odd, the pattern
  // repeats only after 256 bytes, and a read from a slightly wrong position would show.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  WriteFileBytes(machine.Home("VI98.CFG"), bytes);
  ConfigRun config(machine);
  run::LoadConfiguration(config.program());
  EXPECT_FALSE(config.program().ConfigCreated);
  EXPECT_TRUE(std::equal(config.program().Config.begin(), config.program().Config.end(), bytes.begin()));
  EXPECT_EQ(ReadFileBytes(machine.Home("VI98.CFG")), bytes);
}

TEST(LoadConfiguration, ShouldStopWithError161OnAShortFile) {
  // An empty file, one that ends inside the header field, and one that cuts the word at 633 in
  // half.
  for (size_t size : {size_t{0}, size_t{100}, size_t{634}}) {
    SCOPED_TRACE(size);
    TestMachine machine;
    WriteFileBytes(machine.Home("VI98.CFG"), std::vector<uint8_t>(size, 0x01));
    ConfigRun config(machine);
    config.program().LogOff = true;
    EXPECT_EQ(ExitCodeOf([&] { run::LoadConfiguration(config.program()); }), 161);
    // Left as it was, and visible, for the user to delete as asked.
    EXPECT_EQ(ReadFileBytes(machine.Home("VI98.CFG")).size(), size);
    EXPECT_EQ(Attributes(config.run()) & lowlevel::AttrHidden, 0);
  }
}

TEST(LoadConfiguration, ShouldReplaceAFileItCannotOpenForWriting) {
  TestMachine machine;
  WriteFileBytes(machine.Home("VI98.CFG"), std::vector<uint8_t>(run::ConfigRecordSize, 0xEE));
  {
    // The attribute is set in a run of its own, which ends with this block before the run under
    // test begins.
    TestRun setup(machine);
    ASSERT_EQ(lowlevel::SetFileAttributes(setup.pc(), ConfigDosPath, lowlevel::AttrReadOnly), 0);
  }
  ConfigRun config(machine);
  run::LoadConfiguration(config.program());
  EXPECT_TRUE(config.program().ConfigCreated);
  const std::vector<uint8_t> file = ReadFileBytes(machine.Home("VI98.CFG"));
  ASSERT_EQ(file.size(), run::ConfigRecordSize);
  // Bytes kept from the old file would read 0xEEEE here.
  EXPECT_EQ(WordAt(file, 101), 5428);
  EXPECT_EQ(Attributes(config.run()), lowlevel::AttrHidden);
}

TEST(SaveConfiguration, ShouldChangeOnlyTheToggleThatChanged) {
  TestMachine machine;
  std::vector<uint8_t> created;
  {
    // The first run creates the file so that the second one reads it, and the save below then
    // rewrites an existing file.
    ConfigRun first(machine);
    run::LoadConfiguration(first.program());
    created = ReadFileBytes(machine.Home("VI98.CFG"));
  }
  ConfigRun config(machine);
  Program& program = config.program();
  run::LoadConfiguration(program);
  ASSERT_FALSE(program.ConfigCreated);

  run::SetLogToggle(program, 0);
  run::SaveConfiguration(program);

  const std::vector<uint8_t> saved = ReadFileBytes(machine.Home("VI98.CFG"));
  ASSERT_EQ(saved.size(), created.size());
  // The comparison takes in the random filler, so a save that built the record anew instead of
  // writing back the loaded one would fail here.
  for (size_t i = 0; i < saved.size(); ++i) {
    if (i == 116) {
      EXPECT_EQ(saved[i], 0);
    } else {
      EXPECT_EQ(saved[i], created[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(Attributes(config.run()), lowlevel::AttrHidden);
}

TEST(SaveConfiguration, ShouldLeaveTheRestOfALongerFileAlone) {
  TestMachine machine;
  std::vector<uint8_t> bytes(1000, 0x42);
  WriteFileBytes(machine.Home("VI98.CFG"), bytes);
  ConfigRun config(machine);
  run::LoadConfiguration(config.program());
  // Two different bytes show the order in the file: 0x02 at 633, then 0x03 at 634. All the others
  // must still be 0x42.
  run::SetHardDiskCount(config.program(), 0x0302);
  run::SaveConfiguration(config.program());
  bytes[633] = 0x02;
  bytes[634] = 0x03;
  EXPECT_EQ(ReadFileBytes(machine.Home("VI98.CFG")), bytes);
}

}  // namespace
}  // namespace zv::testing
