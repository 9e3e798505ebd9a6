// 8.3 names, wildcards, path parsing and the packed date: the rules every
// DOS call stands on, checked as tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/pc/dos/dos_names.h"
#include "platform/pc/dos/dos_path.h"
#include "platform/pc/dos/dos_time.h"

namespace zv::pc::dos {
namespace {

struct NameCase {
  const char* text;
  std::optional<std::string> dos;
};

TEST(DosNames, HostNamesAreVisibleOnlyWhenTheyAreValid83Names) {
  const NameCase cases[] = {
      {"FOO.TXT", "FOO.TXT"},
      {"vi98.cfg", "VI98.CFG"},
      {"README", "README"},
      {"x.y", "X.Y"},
      {"12345678.123", "12345678.123"},
      {"~$#!{}.()", "~$#!{}.()"},
      {"123456789.TXT", std::nullopt},  // name too long
      {"FOO.TEXT", std::nullopt},       // extension too long
      {"A.B.C", std::nullopt},          // two dots
      {".zvattr", std::nullopt},        // leading dot
      {"FOO.", std::nullopt},           // empty extension
      {"MY FILE.TXT", std::nullopt},    // blank
      {"A+B.TXT", std::nullopt},        // forbidden by DOS
      {"A[1].TXT", std::nullopt},
      {"caf\xc3\xa9.txt", std::nullopt},  // not ASCII
      {"", std::nullopt},
  };
  for (const NameCase& c : cases) EXPECT_EQ(DosNameOfHost(c.text), c.dos) << c.text;
}

// The padded name told against a text without spelling it, and padded
// names ordered as their texts are: every look-up and attribute line relies
// on both. Checked against the spelled texts for names of every length.
TEST(DosNames, PaddedNamesCompareAndSortAsTheirTexts) {
  const char* const names[] = {"A",    "A!",     "AB",      "A.B",      "A.TXT",       "AB.C",     "ABCDEFG",
                               "ABCDEFGH", "ABCDEFGH.I", "ABCDEFGH.IJK", "ABCDEFG.IJK", "ABCDEFGI", "Z.ZZ", "~"};
  for (const char* name : names) {
    const FcbName fcb = ToFcb(name);
    ASSERT_EQ(DosNameOfFcb(fcb), name);
    for (const char* text : names) {
      EXPECT_EQ(FcbSpells(fcb, text), std::string_view(name) == text) << name << " / " << text;
      EXPECT_EQ(FcbBefore(fcb, ToFcb(text)), std::string_view(name) < text) << name << " / " << text;
    }
    const std::string spelled(name);
    for (const std::string& text : {spelled + ".", spelled + "X", spelled.substr(1), std::string()}) {
      EXPECT_FALSE(FcbSpells(fcb, text)) << name << " / " << text;
    }
  }
}

TEST(DosNames, ProgramNamesAreCleanedAsDosCleansThem) {
  const NameCase cases[] = {
      {"foo.txt", "FOO.TXT"},
      {"longfilename.text", "LONGFILE.TEX"},  // cut, not refused
      {"FOO.", "FOO"},
      {"FOO...", "FOO"},
      {"FOO  ", "FOO"},
      {"FOO .TXT", "FOO.TXT"},  // blanks are padding
      {"A.B.C", std::nullopt},
      {".TXT", std::nullopt},
      {"FOO*.TXT", std::nullopt},  // no wildcards in a plain name
      {"FO\x01O", std::nullopt},
      {"A<B", std::nullopt},
      {"A:B", std::nullopt},
      {"\xe9T\xe9", std::nullopt},
  };
  for (const NameCase& c : cases) EXPECT_EQ(CleanComponent(c.text, false), c.dos) << c.text;
  EXPECT_EQ(CleanComponent("*.exe", true), "*.EXE");
  EXPECT_EQ(CleanComponent("?a?.*", true), "?A?.*");
}

TEST(DosNames, WildcardsMatchNameAndExtensionSeparately) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "FOO.TXT", true},    {"*.*", "README", true},     {"*", "README", true},
      {"*", "FOO.TXT", false},     {"*.", "README", true},      {"*.", "FOO.TXT", false},
      {"A?.TXT", "A.TXT", true},   {"A?.TXT", "AB.TXT", true},  {"A?.TXT", "ABC.TXT", false},
      {"*.EX?", "ZV.EXE", true},   {"*.EX?", "ZV.EX", true},    {"*.EX?", "ZV.COM", false},
      {"F*X.COM", "FOO.COM", true},  // what follows a '*' in its part is ignored
      {"FOO.TXT", "FOO.TX", false},  {"FOO.TXT", "FOO.TXT", true}, {"????????.???", "ABCDEFGH.IJK", true},
      {"*.COM", "COMMAND.COM", true}, {"C*.*", "AUTOEXEC.BAT", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FcbMatches(ToFcb(c.pattern), ToFcb(c.name)), c.match) << c.pattern << " ~ " << c.name;
  }
}

TEST(DosPaths, PathsResolveAgainstDriveAndCurrentDirectoryWithoutLeavingTheRoot) {
  CurrentDirectories current;
  current[2] = {"ZV"};
  struct Case {
    const char* text;
    std::string resolved;  // empty: refused
    DosError error = DosError::None;
  };
  const Case cases[] = {
      {"FILE.DAT", "C:\\ZV\\FILE.DAT"},
      {"\\FILE", "C:\\FILE"},
      {"c:/zv/./a.b", "C:\\ZV\\A.B"},
      {"..\\..\\..\\etc\\passwd", "C:\\ETC\\PASSWD"},
      {"C:..\\..", "C:\\"},
      {"C:\\..\\..\\X", "C:\\X"},
      {"C:", "C:\\ZV"},
      {"D:FOO", "D:\\FOO"},
      {"C:\\DOS\\longfilename.text", "C:\\DOS\\LONGFILE.TEX"},
      {"C:\\bad|dir\\X", "", DosError::PathNotFound},
      {"C:\\X\\bad|name", "", DosError::FileNotFound},
      {"C:\\*\\X", "", DosError::PathNotFound},
      {"1:\\X", "", DosError::PathNotFound},
  };
  for (const Case& c : cases) {
    auto path = ParseDosPath(c.text, 2, current, false);
    if (c.resolved.empty()) {
      EXPECT_FALSE(path.Ok()) << c.text;
      EXPECT_EQ(path.Error(), c.error) << c.text;
    } else {
      ASSERT_TRUE(path.Ok()) << c.text;
      EXPECT_EQ(path->Text(), c.resolved) << c.text;
    }
  }
  EXPECT_TRUE(ParseDosPath("C:\\ZV\\", 2, current, false)->ends_in_separator);
  EXPECT_EQ(ParseDosPath("C:\\ZV\\*.exe", 2, current, true)->Text(), "C:\\ZV\\*.EXE");
}

TEST(DosTime, StampsPackAsDirectoryEntriesDoAndSurviveTheHost) {
  DateTime late{1999, 12, 7, 2, 23, 59, 59, 99};
  DosStamp stamp = StampOfClock(late);
  EXPECT_EQ(stamp.time, (23 << 11) | (59 << 5) | 29);
  EXPECT_EQ(stamp.date, (19 << 9) | (12 << 5) | 7);
  EXPECT_EQ(StampOfHost(HostOfStamp(stamp)), stamp);

  EXPECT_EQ(StampOfClock(DateTime{1975, 6, 1}), DosStamp{});
  DosStamp far = StampOfClock(DateTime{2200, 1, 1});
  EXPECT_EQ(far.date, (127 << 9) | (12 << 5) | 31);
}

// The remembered day must never give a stamp the zone's rules would not:
// across the nights the clocks change, across midnights, and going back to
// an earlier day. The rules are Berlin's written out, so no zone database
// is needed.
TEST(DosTime, RememberedDaysGiveTheStampsOfTheZoneRules) {
  struct Zone {
    std::optional<std::string> saved;
    explicit Zone(const char* rules) {
      if (const char* before = std::getenv("TZ")) saved = before;
      setenv("TZ", rules, 1);
      tzset();
    }
    ~Zone() {
      if (saved) {
        setenv("TZ", saved->c_str(), 1);
      } else {
        unsetenv("TZ");
      }
      tzset();
    }
  } zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const auto utc = [](int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    return timegm(&t);
  };
  struct Span {
    std::time_t from;
    std::time_t to;
    std::time_t step;  // negative walks back in time
  };
  const Span spans[] = {
      {utc(2026, 3, 27), utc(2026, 3, 31), 599},     // into summer time, 29 March
      {utc(2026, 10, 23), utc(2026, 10, 27), 599},   // back to winter time, 25 October
      {utc(2026, 10, 27), utc(2026, 10, 23), -599},  // the same, backwards
      {utc(2026, 3, 28) + 22 * 3600, utc(2026, 3, 29) + 2 * 3600, 1},  // every second of that night
      {utc(2026, 10, 24) + 22 * 3600, utc(2026, 10, 25) + 3 * 3600, 1},
      {utc(1979, 12, 31), utc(1980, 1, 2), 3599},    // the first day DOS can hold
  };
  for (const Span& span : spans) {
    LocalStamps stamps;
    for (std::time_t t = span.from; span.step > 0 ? t < span.to : t > span.to; t += span.step) {
      ASSERT_EQ(stamps.Of(t), StampOfHost(t)) << t;
    }
  }
}

}  // namespace
}  // namespace zv::pc::dos
