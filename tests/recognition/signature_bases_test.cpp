// The two signature bases, record by record: each signature found at its own
// offset and under its own name, in the base's order. The names and offsets
// expected here are written out, not read from the tables, so a record that
// drifted in the tables shows up here.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/charset/cp866.h"
#include "platform/charset/utf8.h"
#include "recognition/loader_base.h"
#include "recognition/signature_record.h"
#include "recognition/virus_base.h"
#include "sector_fixture.h"

namespace zv::recognition {
namespace {

Sector WithRecord(uint8_t fill, const SignatureRecord& record) {
  Sector sector = Filled(fill);
  return Put(sector, record);
}

struct Expected {
  const char* name;
  uint16_t offset;
};

constexpr Expected ExpectedViruses[] = {
    {"MBR.AntiExe.based", 0x117},  {"MBR.March6", 0x100},      {"MBR.Konstantin", 0x040},
    {"m512.AntiADF", 0x157},       {"m512.Spirit", 0x03E},     {"m1024.ABCD", 0x077},
    {"Virus Halt v.1.2.1", 0x016}, {"m512.XRCV", 0x020},       {"m512.XRCV.b", 0x021},
    {"MBR.Ekaterinburg", 0x046},   {"m512.AirCop", 0x048},     {"m512.AP.based", 0x040},
    {"m512.Auspar", 0x038},        {"MBR.Spirit.b", 0x1A2},    {"m512.Brain.based", 0x14E},
    {"Trojan.BootKill", 0x000},    {"m512.Cannabis", 0x09C},   {"m512.DiskKiller", 0x052},
    {"m512.Stoned.based", 0x0A1},  {"MBR.Temptation", 0x057},  {"MCE512.Light.a", 0x010},
    {"MC512.Light.b", 0x010},      {"m512.Wxyc.based", 0x0F5}, {"m512.Dream", 0x15B},
    {"m512.Elithnia", 0x014},      {"m512.Havoc", 0x054},      {"MBR.Trojan.Tchechen", 0x020},
    {"MBR.Topol", 0x094},          {"m512.X3A", 0x015},        {"m512.Ping-Pong", 0x04C},
    {"m512.MusicBug", 0x103},
};

constexpr Expected ExpectedLoaders[] = {
    {"X-DOS", 0x000},
    {"DOS \xA2\xA5\xE0\xE1\xA8\xA9 5,6,7", 0x000},  // "DOS версий 5,6,7", code page 866
    {"DR-DOS", 0x02B},
    {"System Commander 3.x", 0x000},
    {"System Commander 4.x", 0x000},
    {"Windows '9x", 0x000},
    {"BSL v.1.2.1", 0x010},
    {"LILO (Linux Loader)", 0x070},
    {"BootMenu 4.30", 0x130},
    {"BOOTIT v2.23 <ASP>", 0x03E},
    {"MasterBooter v2.6", 0x01D},
    {"MSTBOOT 4.0", 0x1C0},
    {"Ranish PartManager 2.37", 0x1A0},
    {"Password Protector", 0x000},
};

using Finder = bool (*)(SectorBytes, std::string&);

// Every record, alone in a sector of zeros and in one of F6h (what FORMAT
// leaves), is found under its own name and by its base alone.
void ExpectEachRecordFoundAlone(std::span<const SignatureRecord> base, std::span<const Expected> expected,
                                Finder own, Finder other) {
  ASSERT_EQ(base.size(), expected.size());
  for (std::size_t i = 0; i < base.size(); ++i) {
    EXPECT_EQ(base[i].Offset, expected[i].offset) << "record " << i + 1;
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xF6}}) {
      const Sector sector = WithRecord(fill, base[i]);
      std::string name = "before";
      EXPECT_TRUE(own(sector, name)) << "record " << i + 1;
      EXPECT_EQ(name, expected[i].name) << "record " << i + 1 << ", fill " << int{fill};
      std::string other_name = "before";
      EXPECT_FALSE(other(sector, other_name)) << "record " << i + 1;
      EXPECT_EQ(other_name, "before");
    }
  }
}

TEST(SignatureBases, ShouldFindEveryVirusAtItsOffsetUnderItsName) {
  ExpectEachRecordFoundAlone(VirusBase, ExpectedViruses, FindBootVirus, FindBootLoader);
}

TEST(SignatureBases, ShouldFindEveryLoaderAtItsOffsetUnderItsName) {
  ExpectEachRecordFoundAlone(LoaderBase, ExpectedLoaders, FindBootLoader, FindBootVirus);
}

// The name of the DOS loader is stored in the screen's code page; read
// through the screen's own table it must say the Russian words.
TEST(SignatureBases, ShouldHoldTheDosLoadersNameInCodePage866) {
  std::string shown;
  for (char byte : LoaderBase[1].Name) charset::AppendUtf8(shown, charset::Cp866Glyphs[static_cast<uint8_t>(byte)]);
  EXPECT_EQ(shown, "DOS версий 5,6,7");
}

// All eleven bytes count: a sector that carries a signature with its first
// or its last byte changed is not that record.
TEST(SignatureBases, ShouldNotMatchASignatureWithItsFirstOrLastByteChanged) {
  for (std::span<const SignatureRecord> base :
       {std::span<const SignatureRecord>(VirusBase), std::span<const SignatureRecord>(LoaderBase)}) {
    for (const SignatureRecord& record : base) {
      for (std::size_t changed : {std::size_t{0}, SignatureLength - 1}) {
        Sector sector = WithRecord(0x00, record);
        sector[record.Offset + changed] ^= 0x01;
        EXPECT_FALSE(MatchSignature(sector, record)) << record.Name << ", byte " << changed;
      }
    }
  }
}

// A sample of the signatures written out byte for byte, so that a mistyped
// byte in the tables is caught and not just carried into the sectors above.
TEST(SignatureBases, ShouldHoldTheSignaturesByteForByte) {
  struct Literal {
    std::span<const SignatureRecord> base;
    std::size_t number;  // from 1, as the tables are numbered
    std::array<uint8_t, SignatureLength> bytes;
  };
  const Literal samples[] = {
      {VirusBase, 1, {0x33, 0xFF, 0x8E, 0xDF, 0xC4, 0x16, 0x4C, 0x00, 0x89, 0x16, 0x4C}},
      {VirusBase, 5, {0xFA, 0x33, 0xFF, 0x8E, 0xD7, 0xBC, 0x00, 0x7C, 0x8E, 0xDF, 0xBE}},
      {VirusBase, 7, {0x26, 0x81, 0x3E, 0xEC, 0x03, 0x56, 0x48, 0x74, 0x07, 0xFF, 0x4F}},
      {VirusBase, 14, {0x00, 0x53, 0x50, 0x49, 0x52, 0x49, 0x54, 0x20, 0x28, 0x63, 0x29}},
      {VirusBase, 16, {0xB4, 0x05, 0xB2, 0x02, 0xB6, 0x00, 0xB5, 0x00, 0xB1, 0x01, 0xB0}},
      {VirusBase, 19, {0x33, 0xC0, 0x8E, 0xD8, 0xFA, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB}},
      {VirusBase, 22, {0xFF, 0x0E, 0x13, 0x04, 0xCD, 0x12, 0xB9, 0x06, 0x02, 0xD3, 0xE0}},
      {VirusBase, 25, {0xE9, 0xD0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x26, 0x01, 0x00}},
      {VirusBase, 31, {0xCD, 0x18, 0xA1, 0x13, 0x04, 0x2D, 0x04, 0x00, 0xA3, 0x13, 0x04}},
      {LoaderBase, 1, {0xFA, 0x31, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB, 0x06, 0x57}},
      {LoaderBase, 2, {0xFA, 0x33, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0x8B, 0xF4, 0x50}},
      {LoaderBase, 6, {0x33, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB, 0x50, 0x07, 0x50}},
      {LoaderBase, 9, {'B', 'O', 'O', 'T', 'M', 'E', 'N', 'U', ':', ' ', 0x00}},
      {LoaderBase, 12, {' ', 'S', 'Y', 'S', 'T', 'E', 'M', 'F', 'E', 'H', 'L'}},
      {LoaderBase, 14, {0x33, 0xC0, 0x8E, 0xD8, 0xA1, 0x4C, 0x00, 0xA3, 0xA0, 0x01, 0xA1}},
  };
  for (const Literal& sample : samples) {
    const SignatureRecord& record = sample.base[sample.number - 1];
    EXPECT_EQ(record.Signature, sample.bytes) << record.Name;
  }
}

// Records 5 (offset 62) and 19 (offset 161) side by side: the later record
// names the sector.
TEST(SignatureBases, ShouldNameASectorWithTwoVirusesAfterTheLaterRecord) {
  Sector sector{};
  Put(sector, 62, std::array<uint8_t, 11>{0xFA, 0x33, 0xFF, 0x8E, 0xD7, 0xBC, 0x00, 0x7C, 0x8E, 0xDF, 0xBE});
  Put(sector, 161, std::array<uint8_t, 11>{0x33, 0xC0, 0x8E, 0xD8, 0xFA, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB});
  std::string name;
  EXPECT_TRUE(FindBootVirus(sector, name));
  EXPECT_EQ(name, "m512.Stoned.based");
}

// Later means later in the table, not further into the sector.
TEST(SignatureBases, ShouldLetTheTableOrderWinOverTheOffsetOrder) {
  struct Case {
    std::span<const SignatureRecord> base;
    std::size_t earlier, later;  // record numbers from 1
    Finder find;
    const char* expected;
  } cases[] = {
      {VirusBase, 14, 16, FindBootVirus, "Trojan.BootKill"},   // 418 then 0
      {VirusBase, 19, 21, FindBootVirus, "MCE512.Light.a"},    // 161 then 16
      {LoaderBase, 12, 14, FindBootLoader, "Password Protector"},  // 448 then 0
      {LoaderBase, 1, 13, FindBootLoader, "Ranish PartManager 2.37"},
  };
  for (const Case& c : cases) {
    Sector sector{};
    const SignatureRecord& earlier = c.base[c.earlier - 1];
    const SignatureRecord& later = c.base[c.later - 1];
    Put(sector, earlier.Offset, earlier.Signature);
    Put(sector, later.Offset, later.Signature);
    std::string name;
    EXPECT_TRUE(c.find(sector, name));
    EXPECT_EQ(name, c.expected);
  }
}

TEST(SignatureBases, ShouldFindNothingInAnEmptyOrFormattedSector) {
  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xF6}, uint8_t{0xFF}}) {
    std::string virus = "unchanged";
    std::string loader = "unchanged";
    EXPECT_FALSE(FindBootVirus(Filled(fill), virus));
    EXPECT_FALSE(FindBootLoader(Filled(fill), loader));
    EXPECT_EQ(virus, "unchanged");
    EXPECT_EQ(loader, "unchanged");
  }
}

// A look that finds nothing leaves the name of the earlier finding.
TEST(SignatureBases, ShouldKeepTheEarlierNameWhenACleanSectorFollows) {
  std::string name;
  EXPECT_TRUE(FindBootVirus(WithRecord(0x00, VirusBase[29]), name));
  EXPECT_EQ(name, "m512.Ping-Pong");
  EXPECT_FALSE(FindBootVirus(Filled(0x00), name));
  EXPECT_EQ(name, "m512.Ping-Pong");
}

}  // namespace
}  // namespace zv::recognition
