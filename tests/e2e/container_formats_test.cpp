// Machines whose hard disk is a VHD, qcow2, VMDK or VDI made by qemu-img
// from a new machine's raw disk: a pass restores a changed MBR inside the
// container, and the container, converted back to raw, is byte for byte
// what the raw machine's disk is after the same pass.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/host_command.h"
#include "platform/machine/load_machine.h"

namespace zv::testing {
namespace {

namespace fs = std::filesystem;
using terminal_test::CommandOutcome;
using terminal_test::EnvironmentWith;
using terminal_test::RunCommand;
using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

CommandOutcome RunHost(const std::vector<std::string>& argv) { return RunCommand(argv, EnvironmentWith({})); }

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "zv-formats-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Folder() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A new machine with its table made, then its MBR changed the way a virus
// or a careless tool would: the pass that follows finds it and restores.
fs::path ChangedMachine(const fs::path& folder) {
  const fs::path machine = folder / "m";
  EXPECT_EQ(RunHost({ZV_BINARY, "--new-machine", machine.string()}).exit_code, 0);
  WriteAll(folder / "first.keys", Bytes{'E', 'n', 't', 'e', 'r', '\n'});
  EXPECT_EQ(RunHost({ZV_BINARY, "--machine", machine.string(), "--keys", (folder / "first.keys").string(), "A"}).exit_code,
            255);
  Bytes disk = ReadAll(machine / "disks/hdd.img");
  disk[300] ^= 0xFF;
  WriteAll(machine / "disks/hdd.img", disk);
  return machine;
}

// The review's way to write the stored MBR back: map, analyse, restore.
int RestorePass(const fs::path& folder, const fs::path& machine) {
  const std::string keys = "Enter Right Right Enter Left Enter Enter\n";
  WriteAll(folder / "restore.keys", Bytes(keys.begin(), keys.end()));
  const CommandOutcome outcome =
      RunHost({ZV_BINARY, "--machine", machine.string(), "--keys", (folder / "restore.keys").string(), "A"});
  EXPECT_TRUE(outcome.err.find("zelvanic: ") == std::string::npos || outcome.exit_code == 124) << outcome.err;
  return outcome.exit_code;
}

void PointAt(const fs::path& machine, const std::string& image) {
  std::ifstream in(machine / "machine.toml");
  std::string toml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string from = "image = \"disks/hdd.img\"";
  const auto at = toml.find(from);
  ASSERT_NE(at, std::string::npos);
  toml.replace(at, from.size(), "image = \"disks/" + image + "\"");
  std::ofstream(machine / "machine.toml", std::ios::trunc) << toml;
}

// A machine.toml without heads and sectors-per-track for the hard disk.
void RemoveGeometry(const fs::path& machine) {
  std::ifstream in(machine / "machine.toml");
  std::string toml, line;
  while (std::getline(in, line)) {
    if (!line.starts_with("heads =") && !line.starts_with("sectors-per-track =")) toml += line + "\n";
  }
  in.close();
  std::ofstream(machine / "machine.toml", std::ios::trunc) << toml;
}

struct Format {
  const char* name;
  const char* driver;
  std::vector<std::string> options;
  bool checkable;  // qemu-img check knows the format
};

class ContainerFormats : public ::testing::TestWithParam<Format> {};

TEST_P(ContainerFormats, ShouldRestoreTheMbrInsideTheContainerAndLeaveItSound) {
  const Format& format = GetParam();
  Folder raw_folder;
  const fs::path raw = ChangedMachine(raw_folder.path());
  Folder folder;
  const fs::path machine = ChangedMachine(folder.path());
  const std::string image = std::string("hdd.") + format.name;
  std::vector<std::string> convert{"qemu-img", "convert", "-f", "raw", "-O", format.driver};
  convert.insert(convert.end(), format.options.begin(), format.options.end());
  convert.push_back((machine / "disks/hdd.img").string());
  convert.push_back((machine / "disks" / image).string());
  ASSERT_EQ(RunHost(convert).exit_code, 0);
  fs::remove(machine / "disks/hdd.img");
  PointAt(machine, image);

  // The key script ends at the prompt to press Reset, as the raw run does.
  EXPECT_EQ(RestorePass(raw_folder.path(), raw), 124);
  EXPECT_EQ(RestorePass(folder.path(), machine), 124);

  if (format.checkable) {
    const CommandOutcome check = RunHost({"qemu-img", "check", "-f", format.driver, (machine / "disks" / image).string()});
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  }
  const fs::path back = folder.path() / "back.img";
  ASSERT_EQ(RunHost({"qemu-img", "convert", "-f", format.driver, "-O", "raw", (machine / "disks" / image).string(),
                 back.string()})
                .exit_code,
            0);
  const Bytes restored = ReadAll(back);
  const Bytes expected = ReadAll(raw / "disks/hdd.img");
  ASSERT_EQ(restored.size(), expected.size());
  EXPECT_TRUE(restored == expected) << "the container holds another disk than the raw machine";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ContainerFormats,
    ::testing::Values(Format{"vhd", "vpc", {"-o", "subformat=fixed,force_size=on"}, false},
                      Format{"dynamic.vhd", "vpc", {"-o", "subformat=dynamic,force_size=on"}, false},
                      Format{"qcow2", "qcow2", {}, true}, Format{"vmdk", "vmdk", {}, true},
                      Format{"vdi", "vdi", {}, true}),
    [](const ::testing::TestParamInfo<Format>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (c == '.') c = '_';
      }
      return name;
    });

TEST(ContainerFormatsRefused, ShouldRefuseAnImageWithTheHeaderOfAFormatItDoesNotRead) {
  Folder folder;
  const fs::path machine = folder.path() / "m";
  ASSERT_EQ(RunHost({ZV_BINARY, "--new-machine", machine.string()}).exit_code, 0);
  Bytes disk = ReadAll(machine / "disks/hdd.img");
  const std::string header = "vhdxfile";
  std::copy(header.begin(), header.end(), disk.begin());
  WriteAll(machine / "disks/hdd.img", disk);
  const CommandOutcome outcome = RunHost({ZV_BINARY, "--machine", machine.string(), "--headless", "A"});
  EXPECT_EQ(outcome.exit_code, 66);
  EXPECT_NE(outcome.err.find("hdd.img is a VHDX image"), std::string::npos) << outcome.err;
  EXPECT_EQ(ReadAll(machine / "disks/hdd.img"), disk) << "a refused image is not touched";
}

// A VMDK descriptor can name any file as the disk's sectors; the machine
// opens only extents beside the descriptor, or a restore could write into
// a file or a device the user never gave it.
TEST(ContainerFormatsRefused, ShouldRefuseAVmdkWhoseExtentLiesOutsideItsFolder) {
  Folder folder;
  const fs::path machine = folder.path() / "m";
  ASSERT_EQ(RunHost({ZV_BINARY, "--new-machine", machine.string()}).exit_code, 0);
  fs::rename(machine / "disks/hdd.img", folder.path() / "outside.img");
  const Bytes before = ReadAll(folder.path() / "outside.img");
  const std::string descriptor = "# Disk DescriptorFile\nversion=1\nCID=fffffffe\nparentCID=ffffffff\n"
                                 "createType=\"monolithicFlat\"\nRW " + std::to_string(before.size() / 512) +
                                 " FLAT \"../../outside.img\" 0\n";
  WriteAll(machine / "disks/hdd.vmdk", Bytes(descriptor.begin(), descriptor.end()));
  PointAt(machine, "hdd.vmdk");
  const CommandOutcome outcome = RunHost({ZV_BINARY, "--machine", machine.string(), "--headless", "A"});
  EXPECT_EQ(outcome.exit_code, 66);
  EXPECT_NE(outcome.err.find("../../outside.img"), std::string::npos) << outcome.err;
  EXPECT_EQ(ReadAll(folder.path() / "outside.img"), before);
}

// A qcow2 overlay works over a backing file beside it; one whose header
// names a file elsewhere (which a guest could have written into a raw
// image's first sector) is refused.
TEST(ContainerFormatsRefused, ShouldFollowOnlyABackingFileBesideTheOverlay) {
  struct Case {
    const char* name;
    bool beside;
    int code;
  } cases[] = {{"beside", true, 255}, {"elsewhere", false, 66}};
  for (const Case& c : cases) {
    Folder folder;
    const fs::path machine = folder.path() / "m";
    ASSERT_EQ(RunHost({ZV_BINARY, "--new-machine", machine.string()}).exit_code, 0);
    const fs::path base = c.beside ? machine / "disks/base.img" : folder.path() / "base.img";
    fs::rename(machine / "disks/hdd.img", base);
    const Bytes before = ReadAll(base);
    ASSERT_EQ(RunHost({"qemu-img", "create", "-q", "-f", "qcow2", "-F", "raw", "-b",
                       c.beside ? std::string("base.img") : base.string(), (machine / "disks/hdd.qcow2").string()})
                  .exit_code,
              0);
    PointAt(machine, "hdd.qcow2");
    WriteAll(folder.path() / "first.keys", Bytes{'E', 'n', 't', 'e', 'r', '\n'});
    const CommandOutcome outcome =
        RunHost({ZV_BINARY, "--machine", machine.string(), "--keys", (folder.path() / "first.keys").string(), "A"});
    EXPECT_EQ(outcome.exit_code, c.code) << c.name << ": " << outcome.err;
    EXPECT_EQ(ReadAll(base), before) << c.name << ": the backing file is never written";
  }
}

// An emulator's VHD keeps the geometry its BIOS reported; the machine takes
// it without heads and sectors-per-track in machine.toml.
TEST(ContainerFormatsGeometry, ShouldTakeTheHeadsAndSectorsOfAVhdFooterThatABiosWrote) {
  Folder folder;
  const fs::path machine = folder.path() / "m";
  ASSERT_EQ(RunHost({ZV_BINARY, "--new-machine", machine.string()}).exit_code, 0);
  const fs::path vhd = machine / "disks/hdd.vhd";
  ASSERT_EQ(RunHost({"qemu-img", "convert", "-f", "raw", "-O", "vpc", "-o", "subformat=fixed,force_size=on",
                 (machine / "disks/hdd.img").string(), vhd.string()})
                .exit_code,
            0);
  PointAt(machine, "hdd.vhd");
  RemoveGeometry(machine);
  Bytes bytes = ReadAll(vhd);
  uint8_t* footer = bytes.data() + bytes.size() - 512;
  struct Case {
    const char* creator;
    uint16_t heads, sectors;
  } cases[] = {{"86bx", 8, 32}, {"qemu", 16, 63}};
  for (const Case& c : cases) {
    std::copy(c.creator, c.creator + 4, footer + 28);
    footer[56] = 0, footer[57] = 80, footer[58] = 8, footer[59] = 32;
    WriteAll(vhd, bytes);
    const machine::MachineConfig config = machine::LoadMachine(machine);
    ASSERT_FALSE(config.disks.empty());
    EXPECT_EQ(config.disks[0].heads, c.heads) << c.creator;
    EXPECT_EQ(config.disks[0].sectors_per_track, c.sectors) << c.creator;
  }
}

}  // namespace
}  // namespace zv::testing
