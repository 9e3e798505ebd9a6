// Runs that go alone, from the built binary on machines made by
// --new-machine: answers once the key script is used up, the JSON report
// (read back by parsing it), findings in the exit status, the log for
// people, and the runs a headless launcher must not keep for ever.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "launcher/launcher_fixture.h"
#include "platform/machine/machine_lock.h"
#include "recognition/virus_base.h"

namespace zv::launcher_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

bool Has(const std::string& text, const std::string& words) { return text.find(words) != std::string::npos; }

// Each test gets a machine of its own, made by the launcher itself in SetUp, and a data folder
// beside it. A run leaves its traces in that machine folder, so a test can run several passes and
// let a later one compare with what an earlier one stored.
class Unattended : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs on a half-made machine.
    ASSERT_EQ(RunZelvanic({"--new-machine", machine_.string()}, data_).exit_code, 0);
  }

  RunOutcome Run(std::vector<std::string> args) {
    // The machine option goes in front because launcher options count only before the program's
    // first word; put after "A" it would go to the program.
    args.insert(args.begin(), {"--machine", machine_.string()});
    return RunZelvanic(args, data_);
  }

  // A first pass that makes the tables, so that later passes compare.
  void MakeTables() {
    // The default answer accepts the question about creating the table. Without --status a
    // finished pass exits with 255, whatever it found. A failed ASSERT leaves only this helper;
    // the calling test goes on.
    const RunOutcome first = Run({"--answer", "default", "A"});
    ASSERT_EQ(first.exit_code, 255) << first.err;
    ASSERT_TRUE(fs::exists(machine_ / "c/ZV/VI98F.TBL"));
  }

  void Append(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next run starts.
    std::ofstream(machine_ / name, std::ios::binary | std::ios::app) << bytes;
  }

  void WriteAt(const std::string& name, std::streamoff at, const std::vector<uint8_t>& bytes) {
    // Opening for both reading and writing keeps the rest of the file, where a plain output stream
    // would empty the disk image. It does not create a missing file.
    std::fstream file(machine_ / name, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(at);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // The dash sends the report to standard output. The parse throws on extra text, so each use also
  // checks that nothing but the JSON is printed there.
  json Report(std::vector<std::string> args) {
    args.insert(args.begin(), {"--report", "-"});
    const RunOutcome outcome = Run(args);
    last_code_ = outcome.exit_code;
    return json::parse(outcome.out);
  }

  // Declared first because the two paths below are built from it, and members are initialised in
  // order of declaration.
  ScratchFolder scratch_;
  fs::path machine_ = scratch_ / "machine";
  fs::path data_ = scratch_ / "data";
  int last_code_ = -1;
};

TEST_F(Unattended, ShouldRunAWholePassOnAFreshMachineAndPrintItsResults) {
  const RunOutcome outcome = Run({"--answer", "default", "A"});
  EXPECT_EQ(outcome.exit_code, 255) << outcome.err;
  EXPECT_TRUE(Has(outcome.out, "Results of check")) << outcome.out;
  EXPECT_TRUE(Has(outcome.out, "(FILE) Files analyze")) << outcome.out;
  EXPECT_TRUE(fs::exists(machine_ / "c/ZV/VI98F.TBL")) << "Enter on the focused Yes makes the file table";
}

TEST_F(Unattended, ShouldPickTheButtonItWasToldWhereTheQuestionOffersIt) {
  const struct {
    std::string mode;
    bool table_made;
  } table[] = {{"yes", true}, {"no", false}, {"default", true}};
  for (const auto& row : table) {
    // The rows share one machine. Without this the table left by the "yes" row would still be
    // there for "no", and the check on whether it was made would prove nothing. On the first row
    // there is nothing to remove, which is no error.
    fs::remove(machine_ / "c/ZV/VI98F.TBL");
    const RunOutcome outcome = Run({"--answer", row.mode, "A"});
    EXPECT_EQ(outcome.exit_code, 255) << row.mode << ": " << outcome.err;
    EXPECT_EQ(fs::exists(machine_ / "c/ZV/VI98F.TBL"), row.table_made) << row.mode;
  }
}

TEST_F(Unattended, ShouldAnswerOnlyOnceTheKeyScriptIsUsedUp) {
  // Right moves from the focused Yes to No and Enter takes it. Had --answer yes spoken first, the
  // table would exist.
  const auto script = scratch_.Write("no.keys", "Right Enter  # Create table ?: No\n");
  const RunOutcome outcome = Run({"--keys", script.string(), "--answer", "yes", "A"});
  EXPECT_EQ(outcome.exit_code, 255) << outcome.err;
  EXPECT_FALSE(fs::exists(machine_ / "c/ZV/VI98F.TBL")) << "the script's No came before any answer";
}

// A changed MBR leads to its review, which only Continue leaves: default
// and yes go there and store the new sector, no declines the review.
TEST_F(Unattended, ShouldTakeAChangedMbrThroughItsReviewAsTold) {
  MakeTables();
  const fs::path pristine = scratch_ / "pristine";
  fs::copy(machine_, pristine, fs::copy_options::recursive);
  const struct {
    std::string mode;
    int next_status;
  } table[] = {{"default", 0}, {"yes", 0}, {"no", 2}};
  for (const auto& row : table) {
    // A pass that stores the new sector changes the tables, so each row starts again from the copy
    // taken just after they were made.
    fs::remove_all(machine_);
    fs::copy(pristine, machine_, fs::copy_options::recursive);
    // The partition table starts at 0x1BE and the type byte is 4 bytes into an entry, so 0x1C2 is
    // the type of the first partition. The loader code stays as it was.
    WriteAt("disks/hdd.img", 0x1C2, {0x0B});
    const RunOutcome changed = Run({"--answer", row.mode, "--status", "A"});
    EXPECT_EQ(changed.exit_code, 2) << row.mode << ": " << changed.err;
    // The second pass shows what the first one stored: 0 when the table now holds the new sector,
    // 2 when it still holds the old one and the difference is found again.
    EXPECT_EQ(Run({"--answer", "no", "--status", "A"}).exit_code, row.next_status) << row.mode;
  }
}

TEST_F(Unattended, ShouldEndAProgramThatKeepsAskingWith124NamingWhereItWaits) {
  // The menu starts a pass on Enter and goes back to the menu after it:
  // answered, it never ends.
  const RunOutcome outcome = Run({"--answer", "default"});
  EXPECT_EQ(outcome.exit_code, 124);
  EXPECT_TRUE(Has(outcome.err, "kept asking after 50 answers")) << outcome.err;
}

TEST_F(Unattended, ShouldNameTheQuestionWhenTheKeyScriptRunsOut) {
  // With neither a key script nor an answer mode, the first question already has nothing to answer
  // it.
  const RunOutcome outcome = Run({"--headless", "A"});
  EXPECT_EQ(outcome.exit_code, 124);
  EXPECT_TRUE(Has(outcome.err, "\"Create table ?\"")) << outcome.err;
}

TEST_F(Unattended, ShouldReportThePassAsJsonWithWhatItFoundAndWhatTheDisksHold) {
  MakeTables();
  // Two findings of different kinds: a file two bytes longer and a file that is gone. The program
  // counts both as changed, hence "Changed 2 files!" below.
  Append("c/COMMAND.COM", "xy");
  fs::remove(machine_ / "c/CONFIG.SYS");
  const fs::path file = scratch_ / "report.json";
  const RunOutcome outcome = Run({"--answer", "no", "--report", file.string(), "A"});
  ASSERT_EQ(outcome.exit_code, 255) << outcome.err;
  const json report = json::parse(ReadFile(file));

  EXPECT_EQ(report["schema"], 1);
  EXPECT_EQ(report["launcher"], "zelvanic 1.50");
  EXPECT_EQ(report["machine"], fs::absolute(machine_).string());
  EXPECT_EQ(report["exit"]["code"], 255);
  EXPECT_EQ(report["exit"]["kind"], "program");
  EXPECT_TRUE(report["message"].is_null());

  const auto& log = report["log"];
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(Has(log.front().get<std::string>(), "# Log file open"));
  bool saw_cyrillic = false;
  for (const auto& line : log) {
    // Lines are handed over without their ends, so no carriage return may be left at the end of an
    // entry.
    EXPECT_FALSE(Has(line.get<std::string>(), "\r"));
    saw_cyrillic |= Has(line.get<std::string>(), "DOS версий 5,6,7");
  }
  EXPECT_TRUE(saw_cyrillic) << "log lines come in UTF-8";

  // One entry for each row of a 25-row text screen; index 15 is the sixteenth row.
  ASSERT_EQ(report["results_screen"].size(), 25u);
  EXPECT_TRUE(Has(report["results_screen"][15].get<std::string>(), "Changed 2 files!"));

  const auto& changed = report["changed_files"];
  ASSERT_EQ(changed.size(), 2u) << changed.dump();
  EXPECT_EQ(changed[0]["path"], "C:\\COMMAND.COM");
  EXPECT_EQ(changed[0]["new_size"].get<int>(), changed[0]["old_size"].get<int>() + 2);
  EXPECT_NE(changed[0]["old_crc"], changed[0]["new_crc"]);
  EXPECT_EQ(changed[0]["deleted"], false);
  EXPECT_EQ(changed[1]["path"], "C:\\CONFIG.SYS");
  EXPECT_EQ(changed[1]["deleted"], true);

  ASSERT_EQ(report["drives"].size(), 1u);
  EXPECT_EQ(report["drives"][0]["letter"], "C");
  ASSERT_EQ(report["disks"].size(), 2u);
  const auto& hdd = report["disks"][0];
  // Drives carry their BIOS numbers: 0x80 is the first hard disk and 0 the first floppy drive.
  EXPECT_EQ(hdd["drive"], 0x80);
  EXPECT_EQ(hdd["present"], true);
  EXPECT_EQ(hdd["size"].get<uint64_t>(), fs::file_size(machine_ / "disks/hdd.img"));
  EXPECT_EQ(hdd["mbr"]["kind"], "known");
  EXPECT_EQ(hdd["mbr"]["text"], "DOS версий 5,6,7");
  EXPECT_EQ(hdd["boot_record"]["kind"], "known");
  EXPECT_EQ(report["disks"][1]["drive"], 0);
  EXPECT_TRUE(report["disks"][1].contains("boot_sector"));

  EXPECT_EQ(report["findings"]["files_changed"], true);
  // The findings mask is in the report even without --status, while the exit code above stays 255.
  EXPECT_EQ(report["findings"]["status"], 1);
}

TEST_F(Unattended, ShouldReportARunThatNeverReachedTheResults) {
  const json report = Report({"--headless", "A"});
  EXPECT_EQ(last_code_, 124);
  EXPECT_EQ(report["exit"]["kind"], "launcher");
  EXPECT_TRUE(Has(report["message"].get<std::string>(), "Create table ?"));
  EXPECT_TRUE(report["results_screen"].is_null());
  EXPECT_EQ(report["findings"]["not_checked"], true);
}

TEST_F(Unattended, ShouldReportAMachineFolderItRefused) {
  // The value is refused before a pass starts, so the message names the key and the log is empty.
  scratch_.Write("machine/machine.toml", "[bios]\nbase-memory-kb = 9999\n");
  const json report = Report({"--answer", "no", "A"});
  EXPECT_EQ(last_code_, 66);
  EXPECT_EQ(report["exit"]["code"], 66);
  EXPECT_EQ(report["exit"]["kind"], "launcher");
  EXPECT_TRUE(Has(report["message"].get<std::string>(), "base-memory-kb"));
  EXPECT_TRUE(report["log"].empty());
}

// This process stands for a run that holds the folder: the launcher is
// refused at once, and says so in its report too.
TEST_F(Unattended, ShouldReportAMachineFolderThatAnotherRunHolds) {
  // The lock must live until the launcher has returned; it is released at the end of the test. The
  // process number in the expected message is therefore that of this test.
  const machine::MachineLock held(machine_);
  const json report = Report({"--answer", "no", "A"});
  EXPECT_EQ(last_code_, 66);
  EXPECT_EQ(report["exit"]["code"], 66);
  EXPECT_TRUE(Has(report["message"].get<std::string>(), machine_.string() + ": another run (process " +
                                                            std::to_string(getpid()) + ") holds this machine folder"))
      << report["message"];
  EXPECT_FALSE(fs::exists(machine_ / "c/ZV/VI98F.TBL")) << "the refused run went on";
}

TEST_F(Unattended, ShouldExitWithTheFindingsMaskOnRequest) {
  MakeTables();
  const fs::path pristine = scratch_ / "pristine";
  fs::copy(machine_, pristine, fs::copy_options::recursive);
  const auto mbr_bytes = [](size_t at, std::vector<uint8_t> bytes) {
    return std::pair{static_cast<std::streamoff>(at), std::move(bytes)};
  };
  // A base record at its offset, with the standard loader's start wiped so
  // that no loader match hides it.
  const recognition::SignatureRecord& virus = recognition::VirusBase[1];
  std::vector<uint8_t> signature(virus.Signature.begin(), virus.Signature.end());
  // The damage is a function because it must act on the fresh copy made in the loop, not while the
  // table is built. The statuses are bits that add up: a virus in the MBR gives 2 | 4 = 6, a cut
  // system table 16 | 32 = 48. Cutting the image to 100 bytes leaves less than one 512-byte sector
  // to read.
  const struct {
    std::string name;
    std::function<void()> damage;
    int status;
  } table[] = {
      {"nothing changed", [] {}, 0},
      {"a file grew", [&] { Append("c/ZV/ZV.EXE", "z"); }, 1},
      {"a partition entry changed",
       [&] {
         const auto [at, bytes] = mbr_bytes(0x1C2, {0x0B});
         WriteAt("disks/hdd.img", at, bytes);
       },
       2},
      // A virus in the MBR is named, and the MBR differs from the table:
      // the pass goes on to the results.
      {"a virus in the MBR",
       [&] {
         WriteAt("disks/hdd.img", 0, std::vector<uint8_t>(16, 0x90));
         // Written after the wipe, so that a signature starting within the first 16 bytes is not
         // overwritten by it.
         WriteAt("disks/hdd.img", virus.Offset, signature);
       },
       2 | 4},
      {"stealth on int 13h",
       [&] {
         // A sector of zeros cannot equal the real MBR, so what the hook shows and what the disk
         // holds differ.
         std::vector<uint8_t> other(512, 0);
         std::ofstream(machine_ / "other.sec", std::ios::binary)
             .write(reinterpret_cast<const char*>(other.data()), 512);
         // The leading newline keeps the table header on a line of its own, whatever the file ends
         // with.
         Append("machine.toml", "\n[[int13-hook]]\naddress = \"9F00:0100\"\nstealth-mbr = \"other.sec\"\n");
       },
       8},
      {"an MBR that cannot be read", [&] { fs::resize_file(machine_ / "disks/hdd.img", 100); }, 16},
      {"a cut system table", [&] { fs::resize_file(machine_ / "c/ZV/VI98.TBL", 10); }, 16 | 32},
  };
  for (const auto& row : table) {
    fs::remove_all(machine_);
    fs::copy(pristine, machine_, fs::copy_options::recursive);
    row.damage();
    const RunOutcome outcome = Run({"--answer", "no", "--status", "A"});
    EXPECT_EQ(outcome.exit_code, row.status) << row.name << ": " << outcome.err;
  }
}

TEST_F(Unattended, ShouldPrintTheLogInUtf8WithLineFeeds) {
  MakeTables();
  const RunOutcome log = Run({"--log"});
  EXPECT_EQ(log.exit_code, 0) << log.err;
  EXPECT_FALSE(Has(log.out, "\r"));
  EXPECT_TRUE(Has(log.out, "# Log file open\n")) << log.out;
  EXPECT_TRUE(Has(log.out, "MBR  [BIOS]:  DOS версий 5,6,7\n")) << log.out;
  EXPECT_TRUE(Has(log.out, "# Log file closed\n\n")) << "the program's empty line stays";
}

TEST_F(Unattended, ShouldWarnAboutLauncherOptionsWrittenAmongTheProgramsWords) {
  const struct {
    // The first two rows put a launcher option after "A". In the third the "--" says that the rest
    // is meant for the program, and in the fourth "--A" is no launcher option, so neither warns.
    std::vector<std::string> args;
    bool warns;
  } table[] = {
      {{"--headless", "A", "--answer", "no"}, true},
      {{"--headless", "A", "--machine=x"}, true},
      {{"--headless", "--", "A", "--answer"}, false},
      {{"--headless", "A", "--A"}, false},
  };
  for (const auto& row : table) {
    const RunOutcome outcome = Run(row.args);
    EXPECT_EQ(Has(outcome.err, "comes after the program's words and goes to the program"), row.warns)
        << testing::PrintToString(row.args) << outcome.err;
  }
}

TEST_F(Unattended, ShouldRefuseAKeyScriptTooLargeForAPersonToHaveWritten) {
  const auto huge = scratch_.Write("huge.keys", std::string((1 << 20) + 1, ' '));
  // The file is one byte over the limit. /dev/zero never ends and has no useful size, so the limit
  // must hold while reading; a check of the file size alone would let it through.
  for (const std::string& script : {huge.string(), std::string("/dev/zero")}) {
    const RunOutcome outcome = Run({"--keys", script, "A"});
    EXPECT_EQ(outcome.exit_code, 64) << script;
    EXPECT_TRUE(Has(outcome.err, "larger than 1 MiB")) << outcome.err;
  }
  const auto fits = scratch_.Write("fits.keys", std::string(1 << 20, ' '));
  // Spaces hold no keys, so the run gets as far as the first question and ends with 124. A refused
  // script would give 64.
  EXPECT_EQ(Run({"--keys", fits.string(), "A"}).exit_code, 124) << "a script of exactly 1 MiB is read";
}

TEST_F(Unattended, ShouldEndAHeadlessRunWhoseProgramSpinsWithoutWaiting) {
  // Every vector at an IRET: every call of the program comes back at once
  // having done nothing.
  std::string vectors;
  // The length is given because the literal contains zero bytes, at the first of which the string
  // would otherwise end. Offset comes before segment, low byte first: 00 00 50 00 is 0050:0000. In
  // all 256 * 4 = 1024 bytes.
  for (int n = 0; n < 256; ++n) vectors += std::string("\x00\x00\x50\x00", 4);  // 0050:0000
  std::ofstream(machine_ / "vectors.bin", std::ios::binary) << vectors;
  // The opcode of IRET, placed at linear address 0x500, just above the vector table and the BIOS
  // data area.
  std::ofstream(machine_ / "iret.bin", std::ios::binary) << '\xCF';
  Append("machine.toml", "\n[[memory]]\naddress = \"0000:0000\"\nfile = \"vectors.bin\"\n"
                         "\n[[memory]]\naddress = \"0050:0000\"\nfile = \"iret.bin\"\n");
  const RunOutcome outcome = Run({"--answer", "default", "A"});
  EXPECT_EQ(outcome.exit_code, 124);
  EXPECT_TRUE(Has(outcome.err, "makes no progress")) << outcome.err;
}

}  // namespace
}  // namespace zv::launcher_test
