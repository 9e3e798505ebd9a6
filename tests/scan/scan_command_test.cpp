/*
 * Runs the scan command on images, archives and disk containers made in a scratch folder, and
 * checks its exit status, its JSON records and its text for people. Most of the tests call the
 * command in-process with string streams for input and output; one goes to the archive reader
 * directly and one starts the built program through a pipe. Checksums taken before and after a
 * scan show that it changed no file. The container tests need qemu-img on the path.
 */
#include "scan/scan_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "recognition/virus_base.h"
#include "scan/archive_members.h"
#include "scan/sha256.h"
#include "scan_fixture.h"

namespace zv::scan {
namespace {

using nlohmann::json;
using testing::PutSignature;
using testing::ReadBytes;
using testing::ScanFolder;
using testing::WriteArchive;
using testing::WriteBytes;
namespace fs = std::filesystem;

// What one run left behind: its exit status and both output streams.
struct Output {
  int status = 0;
  std::string out;
  std::string err;

  // Expects one JSON object on each line, so it is of use only after a run with --json; a line of
  // plain text makes the parser throw.
  std::vector<json> Records() const {
    std::vector<json> records;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) records.push_back(json::parse(line));
    return records;
  }
};

// The arguments are those after --scan, without the program's name. The list stands in for
// standard input, from which paths are read when "-" is given.
Output RunScan(std::vector<std::string> args, const std::string& list = "") {
  std::istringstream in(list);
  std::ostringstream out;
  std::ostringstream err;
  Output output;
  output.status = RunScanCommand(args, {.in = in, .out = out, .err = err, .progress = false});
  output.out = out.str();
  output.err = err.str();
  return output;
}

class ScanCommand : public ::testing::Test {
 protected:
  // The tests expect this entry of the base under the name m512.Stoned.based, so the index and
  // that name must change together.
  std::vector<uint8_t> Infected() {
    auto image = folder_.NewDiskette();
    PutSignature(image, 0, recognition::VirusBase[18]);
    return image;
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories((folder_ / name).parent_path());
    WriteBytes(folder_ / name, bytes);
  }
  // Maps each regular file's path to its SHA-256, so comparing two of these maps finds files added
  // or removed as well as changed ones. Symbolic links are left out because is_regular_file
  // follows them and would count the target under a second name.
  std::map<std::string, std::string> Checksums() const {
    std::map<std::string, std::string> sums;
    for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
      if (entry.is_regular_file() && !entry.is_symlink()) sums[entry.path().string()] = Sha256Hex(ReadBytes(entry.path()));
    }
    return sums;
  }

  ScanFolder folder_;
};

// The files are spread over seven folders so that the order of creation is not the order of paths:
// d07 lands beside d00 in c/00 and must come before d01 in c/01.
TEST_F(ScanCommand, ShouldWriteTheRecordsInTheInputsOrderWhateverTheNumberOfJobs) {
  const auto clean = folder_.NewDiskette();
  const auto infected = Infected();
  for (int i = 0; i < 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "c/%02d/d%02d.img", i % 7, i);
    Write(name, i % 3 == 0 ? infected : clean);
  }
  // The two runs also cover both spellings of the option, with a separate value and with an equals
  // sign.
  const Output one = RunScan({"--json", "--jobs", "1", Path("c")});
  const Output many = RunScan({"--json", "--jobs=8", Path("c")});
  EXPECT_EQ(one.out, many.out);
  const auto records = one.Records();
  ASSERT_EQ(records.size(), 40u);
  for (std::size_t i = 1; i < records.size(); ++i) {
    // The strict comparison rules out a path reported twice as well as a wrong order.
    EXPECT_LT(records[i - 1]["path"].get<std::string>(), records[i]["path"].get<std::string>());
  }
  EXPECT_EQ(records[0]["schema"], 2);
  EXPECT_EQ(one.status, ScanSomethingFound);
}

TEST_F(ScanCommand, ShouldExitAsVirusScannersDo) {
  Write("clean.img", folder_.NewDiskette());
  Write("infected.img", Infected());
  Write("empty.img", {});
  Write("notes.txt", std::vector<uint8_t>(3000, 'x'));
  auto cut = folder_.NewHardDisk();
  // What is left is 20480 bytes: the partition table is whole, but the partition it names begins
  // beyond the end. Unlike plain text, this must count as a failure to read.
  cut.resize(40 * 512);  // its partition starts at sector 63
  Write("cut.img", cut);
  struct Case {
    std::vector<std::string> names;
    int status;
  } cases[] = {
      {{"clean.img"}, ScanNothingFound},
      // Files that hold no disk find nothing and fail nothing.
      {{"clean.img", "empty.img", "notes.txt"}, ScanNothingFound},
      {{"empty.img", "infected.img"}, ScanSomethingFound},
      {{"missing.img"}, ScanUnreadable},
      {{"notes.txt", "cut.img"}, ScanUnreadable},
      {{"cut.img", "infected.img"}, ScanSomethingFound},
  };
  // The cases fix the precedence of the statuses: a virus found outranks an unreadable image, even
  // one named before it, and an unreadable image outranks files that hold no disk.
  for (const Case& c : cases) {
    std::vector<std::string> args{"--no-boot"};
    for (const auto& name : c.names) args.push_back(Path(name));
    EXPECT_EQ(RunScan(args).status, c.status) << c.names.back();
  }
  // Zero jobs, an unknown switch and a call without any path all give the same status.
  EXPECT_EQ(RunScan({"--jobs", "0", Path("clean.img")}).status, ScanBadOptions);
  EXPECT_EQ(RunScan({"--fast", Path("clean.img")}).status, ScanBadOptions);
  EXPECT_EQ(RunScan({"--json"}).status, ScanBadOptions);
}

TEST_F(ScanCommand, ShouldScanTheImagesInsideArchivesAndWriteNothingToThem) {
  WriteArchive(folder_ / "set.zip", false, {{"a/clean.img", folder_.NewDiskette()}, {"b/bad.img", Infected()}});
  std::vector<uint8_t> inner_zip = ReadBytes(folder_ / "set.zip");
  // The nested archive stands between two plain members, so the records show that its contents are
  // reported in its place and not after the rest.
  WriteArchive(folder_ / "set.7z", true, {{"virus.img", Infected()}, {"inner.zip", inner_zip}, {"empty.img", {}}});
  auto broken = ReadBytes(folder_ / "set.zip");
  // A zip keeps its central directory at the end, so cutting the file in half loses it.
  broken.resize(broken.size() / 2);
  Write("broken.zip", broken);
  WriteArchive(folder_ / "empty.zip", false, {});
  const auto before = Checksums();

  const Output output = RunScan({"--json", Path("set.zip"), Path("set.7z"), Path("broken.zip"), Path("empty.zip")});

  EXPECT_EQ(Checksums(), before);
  const auto records = output.Records();
  // Two records come from set.zip, four from set.7z, and at least one each from the other two. How
  // many members a damaged archive yields before its error is left open, which is why the last
  // records are counted from the end.
  ASSERT_GE(records.size(), 8u);
  EXPECT_EQ(records[0]["member"], "a/clean.img");
  EXPECT_EQ(records[0]["verdict"], "clean");
  EXPECT_EQ(records[1]["member"], "b/bad.img");
  EXPECT_EQ(records[1]["virus"], "m512.Stoned.based");
  EXPECT_EQ(records[2]["path"], Path("set.7z"));
  EXPECT_EQ(records[2]["verdict"], "known-virus");
  // The archive inside the archive is opened too.
  EXPECT_EQ(records[3]["member"], "inner.zip!/a/clean.img");
  // The list keeps each level as its own element, while "member" joins the levels with "!/".
  EXPECT_EQ(records[3]["members"], json::array({"inner.zip", "a/clean.img"}));
  EXPECT_EQ(records[3]["verdict"], "clean");
  EXPECT_EQ(records[4]["member"], "inner.zip!/b/bad.img");
  EXPECT_EQ(records[4]["verdict"], "known-virus");
  EXPECT_EQ(records[5]["member"], "empty.img");
  EXPECT_EQ(records[5]["verdict"], "not-an-image");
  // The damaged archive ends in an error record; the empty one has one.
  EXPECT_EQ(records[records.size() - 2]["path"], Path("broken.zip"));
  EXPECT_EQ(records[records.size() - 2]["verdict"], "unreadable");
  EXPECT_EQ(records.back()["path"], Path("empty.zip"));
  EXPECT_FALSE(records.back()["error"].is_null());
  EXPECT_EQ(output.status, ScanSomethingFound);
}

// Archives within archives are opened down to four deep, and no deeper:
// the record past it says why, and exits as an image that cannot be read.
TEST_F(ScanCommand, ShouldOpenArchivesInsideArchivesToALimit) {
  WriteArchive(folder_ / "z1.zip", false, {{"virus.img", Infected()}});
  for (int level = 2; level <= 5; ++level) {
    const std::string inner = "z" + std::to_string(level - 1) + ".zip";
    // Even levels pass the flag that set.7z was written with, though their names end in .zip too,
    // so the extension cannot be what tells the format.
    WriteArchive(folder_ / ("z" + std::to_string(level) + ".zip"), level % 2 == 0, {{inner, ReadBytes(folder_ / inner)}});
  }
  // The image lies in z1, z2, z3 and z4, which is exactly the four archives allowed.
  const Output four = RunScan({"--json", "--no-boot", Path("z4.zip")});
  ASSERT_EQ(four.Records().size(), 1u) << four.out;
  EXPECT_EQ(four.Records()[0]["member"], "z3.zip!/z2.zip!/z1.zip!/virus.img");
  EXPECT_EQ(four.Records()[0]["virus"], "m512.Stoned.based");
  EXPECT_EQ(four.status, ScanSomethingFound);

  const Output five = RunScan({"--json", "--no-boot", Path("z5.zip")});
  ASSERT_EQ(five.Records().size(), 1u) << five.out;
  // z1.zip itself already lies inside four archives, z5 to z2, so it is reported by name and not
  // opened.
  EXPECT_EQ(five.Records()[0]["members"], json::array({"z4.zip", "z3.zip", "z2.zip", "z1.zip"}));
  EXPECT_EQ(five.Records()[0]["verdict"], "unreadable");
  EXPECT_NE(five.Records()[0]["error"].get<std::string>().find("inside 4 archives"), std::string::npos);
  EXPECT_EQ(five.status, ScanUnreadable);
}

// What an archive may unpack to, the archives inside it included, is
// bounded: past it the members are records that say so, not a full disk.
TEST_F(ScanCommand, ShouldStopUnpackingAnArchiveThatUnpacksToMoreThanItsBudget) {
  WriteArchive(folder_ / "two.zip", false, {{"one.img", folder_.NewDiskette()}, {"two.img", folder_.NewDiskette()}});
  const auto file = ReadBytes(folder_ / "two.zip");
  const auto bytes = MemoryBytes(file);
  // One diskette of 1474560 bytes fits and leaves 525440, too little for the second.
  UnpackBudget budget(2'000'000);
  std::vector<ArchiveMember> members;
  // A member over the budget is still handed to the callback, with an error and no bytes, so a
  // caller must check for bytes before using them.
  ReadArchiveMembers(*bytes, budget, [&](ArchiveMember member) { members.push_back(std::move(member)); });
  ASSERT_EQ(members.size(), 2u);
  ASSERT_TRUE(members[0].bytes);
  EXPECT_EQ(members[0].bytes->Size(), 1474560u);
  EXPECT_FALSE(members[1].bytes);
  EXPECT_NE(members[1].error.find("archive bomb"), std::string::npos) << members[1].error;
}

TEST_F(ScanCommand, ShouldGiveBadInputAnErrorRecordAndGoOn) {
  Write("in/a-empty.img", {});
  Write("in/b-short.img", std::vector<uint8_t>(100, 0xF6));
  Write("in/c-text.txt", std::vector<uint8_t>(5000, 'x'));
  // The link points to the folder that holds it, so a walk that followed it would come back to the
  // same files again and again.
  fs::create_symlink(".", folder_ / "in/d-loop");
  fs::create_symlink("nowhere", folder_ / "in/e-dangling");
  // Opening a FIFO for reading normally blocks until something writes to it, so a scan that opened
  // this one would hang the test.
  ASSERT_EQ(::mkfifo(Path("in/f-fifo").c_str(), 0600), 0);
  // The bytes FFh and FEh never occur in valid UTF-8, and a JSON string cannot carry them as they
  // are.
  Write("in/g-\xff\xfe.img", folder_.NewDiskette());
  Write("in/h-sparse.img", {});
  // A sparse file of 8 GiB: its size alone must not make the scan read it.
  fs::resize_file(folder_ / "in/h-sparse.img", std::uintmax_t{8} << 30);
  Write("in/z-last.img", folder_.NewDiskette());

  const Output output = RunScan({"--json", Path("in")});

  const auto records = output.Records();
  // Each of the nine entries gets exactly one record, whether it could be read or not.
  ASSERT_EQ(records.size(), 9u) << output.out;
  std::map<std::string, json> by_name;
  for (const auto& record : records) by_name[fs::path(record["path"].get<std::string>()).filename()] = record;
  for (const char* name : {"d-loop", "e-dangling", "f-fifo"}) {
    ASSERT_TRUE(by_name.contains(name)) << name;
    EXPECT_EQ(by_name[name]["verdict"], "unreadable") << name;
    EXPECT_TRUE(by_name[name]["error"].is_string()) << name;
  }
  // Files that hold no disk (a blank one among them) are no error.
  for (const char* name : {"a-empty.img", "b-short.img", "c-text.txt", "h-sparse.img"}) {
    ASSERT_TRUE(by_name.contains(name)) << name;
    EXPECT_EQ(by_name[name]["verdict"], "not-an-image") << name;
    EXPECT_EQ(by_name[name]["kind"], "none") << name;
    EXPECT_TRUE(by_name[name]["error"].is_null()) << name;
    EXPECT_EQ(by_name[name]["reasons"].size(), 1u) << name;
  }
  EXPECT_NE(by_name["d-loop"]["error"].get<std::string>().find("loop"), std::string::npos);
  EXPECT_EQ(by_name["z-last.img"]["verdict"], "clean");
  // The name that is not UTF-8 keeps its bytes beside the readable form.
  const auto odd = std::find_if(records.begin(), records.end(), [](const json& r) { return r.contains("path_hex"); });
  ASSERT_NE(odd, records.end());
  EXPECT_NE((*odd)["path_hex"].get<std::string>().find("fffe"), std::string::npos);
  EXPECT_EQ((*odd)["verdict"], "clean");
  // The clean diskettes do not hide the three entries that could not be read.
  EXPECT_EQ(output.status, ScanUnreadable);
}

TEST_F(ScanCommand, ShouldReadAListOfPathsFromStandardInputAndSumUpForPeople) {
  Write("one.img", folder_.NewDiskette());
  Write("two.img", Infected());
  // 2000 bytes hold three whole sectors and a remainder of 464 bytes, hence the "3 sectors" in the
  // expected text.
  Write("three.txt", std::vector<uint8_t>(2000, 'x'));
  // The list has one path a line, and the output must keep its order.
  const Output output = RunScan({"-"}, Path("one.img") + "\n" + Path("two.img") + "\n" + Path("three.txt") + "\n");
  EXPECT_EQ(output.out, Path("one.img") + ": diskette: clean\n" + Path("two.img") +
                            ": diskette: known virus m512.Stoned.based (boot sector: infected - m512.Stoned.based)\n" +
                            Path("three.txt") +
                            ": none: not an image (neither a hard disk nor a diskette nor a boot sector (3 sectors, "
                            "no partition table, no parameter block))\n"
                            "3 images: 1 clean, 1 known virus, 0 stealth, 0 resident, 0 not standard, 0 unreadable, "
                            "1 not an image\n");
  EXPECT_EQ(output.status, ScanSomethingFound);
}

TEST_F(ScanCommand, ShouldReadTheDiskInsideEachContainerFormat) {
  auto disk = folder_.NewHardDisk();
  std::fill(disk.begin(), disk.begin() + 11, 0x90);  // no longer the DOS loader
  // The signature goes in after the fill, which would otherwise overwrite whatever part of it
  // falls in the first 11 bytes.
  PutSignature(disk, 0, recognition::VirusBase[27]);
  Write("raw.img", disk);
  const std::pair<const char*, const char*> formats[] = {
      {"fixed.vhd", "-O vpc -o subformat=fixed,force_size=on"}, {"dynamic.vhd", "-O vpc -o subformat=dynamic"},
      {"disk.qcow2", "-O qcow2"}, {"disk.vmdk", "-O vmdk"}, {"disk.vdi", "-O vdi"}};
  for (const auto& [name, options] : formats) {
    const std::string command = std::string("qemu-img convert -f raw ") + options + " " + Path("raw.img") + " " +
                                Path(std::string("c/") + name);
    // The folder must exist before qemu-img runs, as its output goes there. The raw image stays
    // outside it and so is not among the records.
    fs::create_directories(folder_ / "c");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  WriteArchive(folder_ / "c/packed.zip", false, {{"inside.qcow2", ReadBytes(folder_ / "c/disk.qcow2")}});
  const auto before = Checksums();

  const Output output = RunScan({"--json", Path("c")});

  EXPECT_EQ(Checksums(), before);
  // The expected name is that of the format around the disk, not of the outermost file: packed.zip
  // is reported as qcow2, and both VHD kinds share one name.
  const std::map<std::string, std::string> containers{{"disk.qcow2", "qcow2"}, {"disk.vdi", "vdi"},
                                                      {"disk.vmdk", "vmdk"}, {"dynamic.vhd", "vhd"},
                                                      {"fixed.vhd", "vhd"}, {"packed.zip", "qcow2"}};
  const auto records = output.Records();
  ASSERT_EQ(records.size(), containers.size()) << output.out;
  for (const json& record : records) {
    const std::string name = fs::path(record["path"].get<std::string>()).filename();
    EXPECT_EQ(record["container"], containers.at(name)) << name;
    EXPECT_EQ(record["kind"], "hard-disk") << name << ": " << record.dump();
    EXPECT_EQ(record["virus"], "MBR.Topol") << name;
    EXPECT_EQ(record["boot_record"]["text"], " MS DOS 5.0 BOOT ") << name;
  }
}

// An image from a collection must not make the scan open files it names:
// a qcow2's backing file, a VMDK extent outside the descriptor's folder.
TEST_F(ScanCommand, ShouldOpenNoFileAContainerNamesBesideItsOwnFolder) {
  auto disk = folder_.NewHardDisk();
  std::fill(disk.begin(), disk.begin() + 11, 0x90);
  PutSignature(disk, 0, recognition::VirusBase[27]);
  Write("outside/infected.img", disk);
  fs::create_directories(folder_ / "c");
  // The new overlay holds no sectors of its own, so a scan could find the virus in it only by
  // opening the backing file.
  const std::string overlay = "qemu-img create -q -f qcow2 -b " + Path("outside/infected.img") + " -F raw " +
                              Path("c/overlay.qcow2");
  ASSERT_EQ(std::system(overlay.c_str()), 0);
  // This subformat writes a small descriptor and puts the disk's bytes in a second file in the
  // same folder. It is the counterpart to the next case: an extent beside its descriptor may be
  // read.
  const std::string beside = "qemu-img convert -f raw -O vmdk -o subformat=monolithicFlat " +
                             Path("outside/infected.img") + " " + Path("c/beside.vmdk");
  ASSERT_EQ(std::system(beside.c_str()), 0);
  // The descriptor is written by hand so that its extent, sized in sectors, climbs out of the
  // folder to a file that does exist. A refusal therefore cannot come from a missing file.
  const std::string descriptor = "# Disk DescriptorFile\nversion=1\nCID=fffffffe\nparentCID=ffffffff\n"
                                 "createType=\"monolithicFlat\"\nRW " + std::to_string(disk.size() / 512) +
                                 " FLAT \"../outside/infected.img\" 0\n";
  Write("c/escape.vmdk", std::vector<uint8_t>(descriptor.begin(), descriptor.end()));

  // The three paths are given one by one, since a scan of the folder would also report the flat
  // extent.
  const auto records = RunScan({"--json", Path("c/beside.vmdk"), Path("c/escape.vmdk"), Path("c/overlay.qcow2")}).Records();

  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["virus"], "MBR.Topol") << "its extent lies beside it";
  EXPECT_EQ(records[1]["verdict"], "unreadable");
  // The error must name the refused extent, so the record tells which file was not opened.
  EXPECT_NE(records[1]["error"].get<std::string>().find("../outside/infected.img"), std::string::npos);
  EXPECT_NE(records[2]["verdict"], "known-virus") << records[2].dump();
}

TEST_F(ScanCommand, ShouldBeReachedFromTheLauncher) {
  Write("one.img", folder_.NewHardDisk());
  // With /dev/null as its input the program cannot sit waiting for a terminal.
  const std::string command = std::string(ZV_BINARY) + " --scan --json " + Path("one.img") + " </dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  // The pipe is read until it is empty before it is closed, so the child can finish writing and
  // its exit status is its own.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  const int status = ::pclose(pipe);
  // pclose returns a wait status, from which the exit code has to be extracted.
  EXPECT_EQ(WEXITSTATUS(status), ScanNothingFound);
  // Parsing the whole output at once also checks that it is a single record: anything printed
  // before or after it would make the parser throw.
  const json record = json::parse(out);
  EXPECT_EQ(record["kind"], "hard-disk");
  EXPECT_EQ(record["mbr"]["loader"], "DOS версий 5,6,7");
  EXPECT_EQ(record["boot_record"]["text"], " MS DOS 5.0 BOOT ");
}

}  // namespace
}  // namespace zv::scan
