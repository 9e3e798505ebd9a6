/*
 * Checks how a text screen is written out as characters and attributes, and how the dumps are
 * named on disk. One known page is built cell by cell, and the text and attributes expected of it
 * are put together separately by hand. The same expectations serve the functions that return
 * strings and the files the dumper writes.
 */
#include "platform/frontend/screen_dump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/frontend/screen_text.h"
#include "platform/frontend/screen_fixture.h"

namespace zv::frontend {
namespace {

using testing_support::TextPage;

const std::string Blank80(80, ' ');
// Two hex digits for each of 80 cells. A cell nobody has written to is expected to hold attribute
// 07h.
const std::string Sevens80 = [] {
  std::string s;
  for (int i = 0; i < 80; ++i) s += "07";
  return s;
}();

// Row 0: a title in white on blue; row 1: a framed Cyrillic word and the
// odd bytes 00h, 10h, FBh, FEh, FFh; row 24: a blinking mark in the very
// last cell.
TextPage KnownPage() {
  TextPage page;
  page.Put(0, 0, "Zelvanic '98", 0x1F);
  page.Put(1, 2, "\xC9\xCD\x8F\xE0\xA8\xA2\xA5\xE2\xCD\xBB", 0x4E);
  // The length is given because the first byte is 00h, which would end an ordinary C string at
  // once.
  page.Put(1, 20, std::string_view("\x00\x10\xFB\xFE\xFF", 5), 0x70);
  page.Put(24, 79, "\x01", 0x8C);
  return page;
}

std::string ExpectedText() {
  std::string text = "Zelvanic '98" + Blank80.substr(12) + "\n";
  // Two blanks, ten glyphs, eight blanks and five odd cells make 25, and the rest of the row is
  // blank. Byte 00h comes out as a space, FFh as a no-break space.
  text += "  ╔═Привет═╗" + std::string(8, ' ') + " ►√■\u00A0" + Blank80.substr(25) + "\n";
  for (int row = 2; row < 24; ++row) text += Blank80 + "\n";
  text += Blank80.substr(1) + "☺\n";
  return text;
}

std::string ExpectedAttributes() {
  std::string attr;
  std::string row0 = Sevens80;
  // Cell i starts at character 2 * i of its row, which puts the last cell, 79, at 158.
  for (int i = 0; i < 12; ++i) row0.replace(i * 2, 2, "1F");
  std::string row1 = Sevens80;
  for (int i = 2; i < 12; ++i) row1.replace(i * 2, 2, "4E");
  for (int i = 20; i < 25; ++i) row1.replace(i * 2, 2, "70");
  std::string row24 = Sevens80;
  row24.replace(158, 2, "8C");
  attr += row0 + "\n" + row1 + "\n";
  for (int row = 2; row < 24; ++row) attr += Sevens80 + "\n";
  attr += row24 + "\n";
  return attr;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ScreenDumpFolder : public testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the path, so tests of this fixture do not share a folder.
    root_ = std::filesystem::temp_directory_path() /
            ("zv-dump-" + std::to_string(getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

TEST(ScreenText, ShouldWriteTwentyFiveRowsOfEightyCharactersThroughTheCodePage) {
  EXPECT_EQ(ScreenText(KnownPage().View()), ExpectedText());
}

TEST(ScreenText, ShouldWriteEveryAttributeAsTwoUpperCaseHexDigits) {
  EXPECT_EQ(ScreenAttributes(KnownPage().View()), ExpectedAttributes());
}

TEST(ScreenText, ShouldKeepOnlyNonBlankRowsWithoutTrailingBlanks) {
  TextPage page;
  page.Put(3, 4, "Exit code 255", 0x07);
  // Bytes 00h and FFh count as blanks, so row 3 ends after 255. Row 5 holds nothing else and is
  // dropped, although its attribute differs. Leading blanks stay.
  page.Put(3, 30, std::string_view("\x00\xFF ", 3), 0x07);
  page.Put(5, 0, std::string_view("\xFF\x00", 2), 0x1F);
  page.Put(7, 0, "  \xCD end", 0x07);
  EXPECT_EQ(NonBlankRows(page.View()), (std::vector<std::string>{"    Exit code 255", "  ═ end"}));
}

TEST_F(ScreenDumpFolder, ShouldNumberBlockingDumpsAndNameTheLastFinal) {
  // Two levels that do not exist yet, so the dumper has to create the parents as well.
  const auto folder = root_ / "deeper" / "screens";
  ScreenDumper dumper(folder);
  TextPage first;
  first.Put(0, 0, "first", 0x07);
  dumper.WriteNext(first.View());
  dumper.WriteNext(KnownPage().View());
  dumper.WriteFinal(KnownPage().View());

  EXPECT_EQ(ReadFile(folder / "0001.txt").substr(0, 6), "first ");
  EXPECT_EQ(ReadFile(folder / "0002.txt"), ExpectedText());
  EXPECT_EQ(ReadFile(folder / "0002.attr"), ExpectedAttributes());
  EXPECT_EQ(ReadFile(folder / "final.txt"), ExpectedText());
  EXPECT_EQ(ReadFile(folder / "final.attr"), ExpectedAttributes());
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 9u) << "text, attributes and picture for each of the three dumps";
}

TEST_F(ScreenDumpFolder, ShouldRefuseAFolderThatIsAFile) {
  // SetUp only clears the path, so the folder has to be made before a file can stand in it. The
  // unnamed stream on the next line closes at the end of its statement, before the dumper looks.
  std::filesystem::create_directories(root_);
  std::ofstream(root_ / "file") << "x";
  EXPECT_THROW(ScreenDumper(root_ / "file"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace zv::frontend
