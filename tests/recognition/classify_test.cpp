// The verdicts the results screen, the MBR review and the drive A: check
// show: a master boot record (or diskette boot sector) judged against both
// bases, and a partition boot record judged by how it starts.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "recognition/boot_patterns.h"
#include "recognition/classify_mbr.h"
#include "recognition/loader_base.h"
#include "recognition/virus_base.h"
#include "sector_fixture.h"

namespace zv::recognition {
namespace {

// The start of the MBR that DOS 5 to 7 writes, and the start of X-DOS's.
constexpr std::array<uint8_t, 11> DosMbrStart{0xFA, 0x33, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0x8B, 0xF4, 0x50};
constexpr std::array<uint8_t, 11> XDosStart{0xFA, 0x31, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB, 0x06, 0x57};
// MCE512.Light.a at offset 16, just after either start.
constexpr std::array<uint8_t, 11> LightA{0xC6, 0x44, 0x02, 0x44, 0x8B, 0xE6, 0xFF, 0x0E, 0x13, 0x04, 0xCD};
// m512.Stoned.based at offset 161.
constexpr std::array<uint8_t, 11> Stoned{0x33, 0xC0, 0x8E, 0xD8, 0xFA, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB};

constexpr std::string_view DosLoaderText = " DOS \xA2\xA5\xE0\xE1\xA8\xA9 5,6,7";  // " DOS версий 5,6,7"

struct MbrCase {
  const char* what;
  Sector sector;
  std::string_view text;
  MbrKind kind;
};

TEST(ClassifyMbr, ShouldJudgeEachKindOfSector) {
  Sector infected{};
  Sector dos{};
  Sector dos_and_virus{};
  Sector xdos_and_virus{};
  Sector boot_record{};
  const MbrCase cases[] = {
      {"all zero", Sector{}, " MBR non standart!", MbrKind::NotRecognised},
      {"formatted", Filled(0xF6), " MBR non standart!", MbrKind::NotRecognised},
      {"Stoned", Put(infected, 161, Stoned), " infected - m512.Stoned.based", MbrKind::Infected},
      {"DOS MBR", Put(dos, 0, DosMbrStart), DosLoaderText, MbrKind::Known},
      {"DOS MBR with Stoned", Put(Put(dos_and_virus, 0, DosMbrStart), 161, Stoned), DosLoaderText, MbrKind::Known},
      {"X-DOS with Light.a", Put(Put(xdos_and_virus, 0, XDosStart), 16, LightA), " X-DOS", MbrKind::Known},
      // A standard partition boot record is no MBR loader.
      {"MS-DOS boot record", Put(Put(boot_record, 0, std::array<uint8_t, 3>{0xEB, 0x3C, 0x90}), 3, "MSDOS5.0"),
       " MBR non standart!", MbrKind::NotRecognised},
  };
  for (const MbrCase& c : cases) {
    std::string virus_name, loader_name;
    const Classification result = ClassifyMbr(c.sector, virus_name, loader_name);
    EXPECT_EQ(result.Text, c.text) << c.what;
    EXPECT_EQ(result.Kind, c.kind) << c.what;
  }
}

// Every virus alone is reported as an infection with its name, and every
// loader alone as known with its name after a blank.
TEST(ClassifyMbr, ShouldReportEveryRecordOfBothBasesWithItsText) {
  for (const SignatureRecord& record : VirusBase) {
    Sector sector{};
    std::string virus_name, loader_name;
    const Classification result = ClassifyMbr(Put(sector, record), virus_name, loader_name);
    EXPECT_EQ(result.Kind, MbrKind::Infected) << record.Name;
    EXPECT_EQ(result.Text, " infected - " + std::string(record.Name));
    EXPECT_EQ(virus_name, record.Name);
    EXPECT_EQ(loader_name, "");
  }
  for (const SignatureRecord& record : LoaderBase) {
    Sector sector{};
    std::string virus_name, loader_name;
    const Classification result = ClassifyMbr(Put(sector, record), virus_name, loader_name);
    EXPECT_EQ(result.Kind, MbrKind::Known) << record.Name;
    EXPECT_EQ(result.Text, " " + std::string(record.Name));
    EXPECT_EQ(virus_name, "");
    EXPECT_EQ(loader_name, record.Name);
  }
}

// The loader wins the verdict, but the virus that matched as well is still
// the last virus found: the names are kept whatever the verdict.
TEST(ClassifyMbr, ShouldRecordBothNamesWhenALoaderAndAVirusMatch) {
  Sector sector{};
  Put(Put(sector, 0, XDosStart), 16, LightA);
  std::string virus_name, loader_name;
  EXPECT_EQ(ClassifyMbr(sector, virus_name, loader_name).Kind, MbrKind::Known);
  EXPECT_EQ(virus_name, "MCE512.Light.a");
  EXPECT_EQ(loader_name, "X-DOS");
}

// The caller keeps the names between classifications: a clean sector after
// an infected one and a loader reports itself as unrecognised and leaves both.
TEST(ClassifyMbr, ShouldKeepTheCallersNamesAcrossClassifications) {
  std::string virus_name, loader_name;
  Sector infected{};
  Sector loader{};
  EXPECT_EQ(ClassifyMbr(Put(infected, 161, Stoned), virus_name, loader_name).Text, " infected - m512.Stoned.based");
  EXPECT_EQ(ClassifyMbr(Put(loader, 0, XDosStart), virus_name, loader_name).Text, " X-DOS");
  const Classification clean = ClassifyMbr(Sector{}, virus_name, loader_name);
  EXPECT_EQ(clean.Kind, MbrKind::NotRecognised);
  EXPECT_EQ(clean.Text, " MBR non standart!");
  EXPECT_EQ(virus_name, "m512.Stoned.based");
  EXPECT_EQ(loader_name, "X-DOS");
}

struct BootCase {
  const char* what;
  std::array<uint8_t, 3> jump;
  std::string_view oem;  // eight characters
  std::string_view text;
  MbrKind kind;
};

TEST(ClassifyBootRecord, ShouldRecogniseTheSixStandardStartsAndNothingNearThem) {
  constexpr std::string_view NotStandard = " BOOT non standart!";
  const BootCase cases[] = {
      {"Windows 95 OSR2, short BPB", {0xEB, 0x3C, 0x90}, "MSWIN4.1", " Windows'95 (OSR2) BOOT ", MbrKind::Known},
      {"Windows 95 OSR2", {0xEB, 0x3E, 0x90}, "MSWIN4.1", " Windows'95 (OSR2) BOOT ", MbrKind::Known},
      {"Windows 98", {0xEB, 0x58, 0x90}, "MSWIN4.1", " Windows'98 BOOT ", MbrKind::Known},
      {"Windows 98, other minor digit", {0xEB, 0x58, 0x90}, "MSWIN4.0", " Windows'98 BOOT ", MbrKind::Known},
      {"PC DOS 5", {0xEB, 0x3C, 0x90}, "IBM  5.0", " PC DOS 5.0 BOOT ", MbrKind::Known},
      {"PC DOS 7", {0xEB, 0x3C, 0x90}, "IBM  7.0", " PC DOS 7.0 BOOT ", MbrKind::Known},
      {"MS-DOS 5", {0xEB, 0x3C, 0x90}, "MSDOS5.0", " MS DOS 5.0 BOOT ", MbrKind::Known},
      {"MS-DOS 5, any last character", {0xEB, 0x3C, 0x90}, "MSDOS5.\xFF", " MS DOS 5.0 BOOT ", MbrKind::Known},
      // Near misses: every compared byte counts.
      {"MS-DOS name after the long jump", {0xEB, 0x3E, 0x90}, "MSDOS5.0", NotStandard, MbrKind::NotRecognised},
      {"PC DOS name after the Windows 98 jump", {0xEB, 0x58, 0x90}, "IBM  7.0", NotStandard, MbrKind::NotRecognised},
      {"near jump instead of short", {0xE9, 0x3C, 0x90}, "MSDOS5.0", NotStandard, MbrKind::NotRecognised},
      {"no NOP after the jump", {0xEB, 0x3C, 0x00}, "MSDOS5.0", NotStandard, MbrKind::NotRecognised},
      {"lower-case OEM name", {0xEB, 0x3C, 0x90}, "msdos5.0", NotStandard, MbrKind::NotRecognised},
      {"seventh OEM character", {0xEB, 0x3C, 0x90}, "MSWIN4,1", NotStandard, MbrKind::NotRecognised},
      {"other DOS version", {0xEB, 0x3C, 0x90}, "MSDOS6.0", NotStandard, MbrKind::NotRecognised},
      {"PC DOS 6", {0xEB, 0x3C, 0x90}, "IBM  6.0", NotStandard, MbrKind::NotRecognised},
  };
  for (const BootCase& c : cases) {
    Sector sector = Filled(0xF6);
    Put(Put(sector, 0, c.jump), 3, c.oem);
    const Classification result = ClassifyBootRecord(sector);
    EXPECT_EQ(result.Text, c.text) << c.what;
    EXPECT_EQ(result.Kind, c.kind) << c.what;
  }
}

TEST(ClassifyBootRecord, ShouldNotRecogniseAnEmptySectorOrAMasterBootRecord) {
  Sector dos{};
  for (const Sector& sector : {Sector{}, Filled(0xF6), Put(dos, 0, DosMbrStart)}) {
    const Classification result = ClassifyBootRecord(sector);
    EXPECT_EQ(result.Text, " BOOT non standart!");
    EXPECT_EQ(result.Kind, MbrKind::NotRecognised);
  }
}

}  // namespace
}  // namespace zv::recognition
