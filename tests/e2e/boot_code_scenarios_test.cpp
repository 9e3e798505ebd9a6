// Boot code booted by the launcher: a new machine's own, and code nobody
// here wrote, from Debian's packages: syslinux's MBR in front of a FAT16
// partition that mkfs.fat made, mkfs.fat's diskette booted from A:, and
// GRUB's first stage without the rest of GRUB. The report says where each
// boot stage ended; the program runs after it whatever the boot did.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/host_command.h"
#include "e2e/scenario_support.h"

namespace zv::scenario {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t PartitionStart = 63;

Bytes FileBytes(const fs::path& file) { return ReadBytes(file); }

// A FAT volume of `sectors` sectors that mkfs.fat formats, `hidden` sectors
// after the start of its disk.
Bytes MkfsFatVolume(const fs::path& folder, uint32_t sectors, uint32_t hidden, int fat_bits) {
  const fs::path image = folder / "volume.img";
  std::ofstream(image).close();
  fs::resize_file(image, uint64_t{sectors} * 512);
  const terminal_test::CommandOutcome made = terminal_test::RunCommand(
      {"mkfs.fat", "-F", std::to_string(fat_bits), "-h", std::to_string(hidden), image.string()},
      terminal_test::EnvironmentWith({"PATH=/usr/sbin:/sbin:/usr/bin:/bin"}));
  EXPECT_EQ(made.exit_code, 0) << made.err;
  const Bytes bytes = FileBytes(image);
  fs::remove(image);
  return bytes;
}

uint64_t HddSize(const ScenarioMachine& machine) { return fs::file_size(machine.folder() / "disks" / "hdd.img"); }

// The first 440 bytes of the MBR (the loader, before the disk signature
// and the table) from `file`; the new machine's partition table stays.
void PutLoader(const ScenarioMachine& machine, const fs::path& file) {
  const Bytes loader = FileBytes(file);
  machine.WriteHdd(0, Slice(loader, 0, 440));
}

void SyslinuxBeforeMkfsFat(const ScenarioMachine& machine) {
  PutLoader(machine, "/usr/lib/syslinux/mbr/mbr.bin");
  const auto sectors = static_cast<uint32_t>(HddSize(machine) / 512 - PartitionStart);
  machine.WriteHdd(uint64_t{PartitionStart} * 512, MkfsFatVolume(machine.folder(), sectors, PartitionStart, 16));
}

void MkfsFatDisketteFirst(const ScenarioMachine& machine) {
  WriteBytes(machine.folder() / "disks" / "floppy.img", MkfsFatVolume(machine.folder(), 2880, 0, 12));
  machine.SetTomlLine("order =", "order = \"A, C\"");
}

void GrubFirstStage(const ScenarioMachine& machine) { PutLoader(machine, "/usr/lib/grub/i386-pc/boot.img"); }

const std::vector<std::string> NoSystemScreen = {"Non-System disk or disk error", "Replace and press any key when ready"};
const std::vector<std::string> MkfsFatScreen = {"This is not a bootable disk.  Please insert a bootable floppy and",
                                                "press any key to try again ..."};

struct BootCase {
  const char* name;
  std::function<void(const ScenarioMachine&)> prepare;
  std::string end;   // as --report names it
  std::string at;
  int drive;
  std::vector<std::string> screen;  // the rows of text it left there
};
void PrintTo(const BootCase& c, std::ostream* out) { *out << c.name; }

class BootScenario : public ::testing::TestWithParam<BootCase> {};

TEST_P(BootScenario, ShouldReportWhereTheBootEndedAndStartTheProgram) {
  const BootCase& c = GetParam();
  ScenarioMachine machine;
  c.prepare(machine);
  const ScenarioRun run = RunScenario(machine, "Enter", {"A"}, {"--report", "-"});
  EXPECT_EQ(run.exit_code, 255) << run.err;
  const nlohmann::json boot = nlohmann::json::parse(run.out, nullptr, false)["boot"];
  ASSERT_TRUE(boot.is_object()) << run.out;
  EXPECT_EQ(boot["end"], c.end);
  EXPECT_EQ(boot["at"], c.at);
  EXPECT_EQ(boot["drive"], c.drive);
  EXPECT_EQ(boot["screen"].get<std::vector<std::string>>(), c.screen);
}

INSTANTIATE_TEST_SUITE_P(
    Boots, BootScenario,
    ::testing::Values(
        // Our MBR starts our boot record, which finds no system files.
        BootCase{"NewMachine", [](const ScenarioMachine&) {}, "key-wait", "0000:7CF5", 0x80,
                 NoSystemScreen},
        // syslinux's MBR starts the partition's boot record, whose code
        // (mkfs.fat's) says the disk is not bootable and waits for a key.
        BootCase{"SyslinuxMbr", SyslinuxBeforeMkfsFat, "key-wait", "0000:7C57", 0x80, MkfsFatScreen},
        BootCase{"MkfsFatDiskette", MkfsFatDisketteFirst, "key-wait", "0000:7C57", 0x00, MkfsFatScreen},
        // GRUB's first stage reads its second from LBA 1, which holds
        // nothing here, and jumps to it at 0000:8000: zeros, run (the ROM
        // ignoring their writes) until they wander into the adapter's
        // window, where the processor cannot fetch code. The place named
        // is the start of the block the processor was translating then.
        BootCase{"GrubBootImg", GrubFirstStage, "memory-fault", "0000:FF64", 0x80, {"GRUB"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv::scenario
