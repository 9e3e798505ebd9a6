/*
 * Draws hand-built text pages with RenderScreen and checks the result dot by dot, then follows the
 * same pictures into PNG files. Most tests build a TextPage, pair it with the small known font
 * through WithFont, render it and look up single colours with PixelAt. The file tests work in a
 * temporary folder and read PNGs back through libpng, comparing them with a fresh rendering of the
 * same page. The last one drives a DumpingConsole and checks which screens leave a picture.
 */
#include "platform/frontend/screen_picture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/frontend/dumping_console.h"
#include "platform/frontend/headless_console.h"
#include "platform/frontend/screen_fixture.h"

namespace zv::frontend {
namespace {

using testing_support::TextPage;

// A font with three glyphs that show where each dot lands: 01h has only
// the top-left and bottom-right dots, 02h is solid, 03h has the pattern
// AAh in its row 5; every other glyph is empty.
std::array<uint8_t, 4096> TestFont() {
  // A glyph takes sixteen bytes, one per line from the top, with bit 7 leftmost: 03h starts at
  // byte 48, so its row 5 is byte 53. The zero fill matters too, because the background checks
  // rely on the space, 20h, having no dots.
  std::array<uint8_t, 4096> font{};
  font[0x01 * 16 + 0] = 0x80;
  font[0x01 * 16 + 15] = 0x01;
  for (int line = 0; line < 16; ++line) font[0x02 * 16 + line] = 0xFF;
  font[0x03 * 16 + 5] = 0xAA;
  return font;
}

// Hides the cursor so that it cannot colour any checked dot. A test that wants a cursor must set
// cursor_visible after this call.
pc::ScreenView WithFont(const TextPage& page, const std::array<uint8_t, 4096>& font) {
  pc::ScreenView view = page.View();
  view.font = font;
  view.cursor_visible = false;
  return view;
}

// Pixels are three bytes each, red first, with rows packed without padding: in a 640-pixel row,
// (8, 0) starts at byte 24 and (0, 1) at byte 1920. The result reads as 0xRRGGBB. Nothing checks
// the range, so x and y must lie inside the picture.
uint32_t PixelAt(const ScreenPicture& picture, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * PictureWidth + static_cast<size_t>(x)) * 3;
  return (uint32_t{picture.rgb[at]} << 16) | (uint32_t{picture.rgb[at + 1]} << 8) | picture.rgb[at + 2];
}

struct PixelCase {
  const char* what;
  int x;
  int y;
  uint32_t colour;
};

class ScreenPicturePixels : public testing::TestWithParam<PixelCase> {};

// Row 0: 01h white on blue at columns 0 and 1, 03h brown on black at
// column 2. Row 2: a blinking 02h, bright red on black. Row 3: a blank in
// attribute CEh, whose bit 7 is blink and not a bright red background.
// Row 24, column 79: 01h black on light grey, the very last cell.
TEST_P(ScreenPicturePixels, ShouldDrawEachDotFromTheFontInTheCellsColours) {
  const auto font = TestFont();
  TextPage page;
  page.Put(0, 0, "\x01\x01", 0x1F);
  page.Put(0, 2, "\x03", 0x06);
  page.Put(2, 3, "\x02", 0x8C);
  page.Put(3, 0, " ", 0xCE);
  page.Put(24, 79, "\x01", 0x70);
  const ScreenPicture picture = RenderScreen(WithFont(page, font));

  // Stops the test on a wrong size, since PixelAt would otherwise index past the end of rgb.
  ASSERT_EQ(picture.rgb.size(), 640u * 400u * 3u);
  const PixelCase& c = GetParam();
  EXPECT_EQ(PixelAt(picture, c.x, c.y), c.colour) << c.what << " at " << c.x << "," << c.y;
}

INSTANTIATE_TEST_SUITE_P(
    KnownCells, ScreenPicturePixels,
    testing::Values(PixelCase{"bit 7 of row 0 is the leftmost dot", 0, 0, 0xFFFFFF},
                    PixelCase{"the dot beside it is background", 1, 0, 0x0000AA},
                    PixelCase{"bit 0 of row 15 is the rightmost dot", 7, 15, 0xFFFFFF},
                    PixelCase{"row 15 starts in the background", 0, 15, 0x0000AA},
                    PixelCase{"the next cell starts eight pixels on, no ninth column", 8, 0, 0xFFFFFF},
                    PixelCase{"the last dot of the first cell's row 0", 7, 0, 0x0000AA},
                    PixelCase{"AAh lights the first dot of row 5", 16, 5, 0xAA5500},
                    PixelCase{"AAh leaves the second dot dark", 17, 5, 0x000000},
                    PixelCase{"AAh lights the seventh dot", 22, 5, 0xAA5500},
                    PixelCase{"the rows of 03h around row 5 are empty", 16, 4, 0x000000},
                    PixelCase{"a blinking cell shows its glyph", 24, 32, 0xFF5555},
                    PixelCase{"a blinking cell's last dot", 31, 47, 0xFF5555},
                    PixelCase{"bit 7 of CEh does not brighten the red", 3, 50, 0xAA0000},
                    PixelCase{"the last cell's top-left dot", 632, 384, 0x000000},
                    PixelCase{"the last cell's background", 633, 384, 0xAAAAAA},
                    PixelCase{"the very last pixel", 639, 399, 0x000000},
                    PixelCase{"an untouched blank cell", 320, 200, 0x000000}));

TEST(ScreenPicture, ShouldTakeForegroundFromTheLowNibbleAndBackgroundFromBitsFourToSix) {
  const auto font = TestFont();
  const std::array<uint32_t, 16> vga = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  TextPage page;
  for (int colour = 0; colour < 16; ++colour) {
    // The solid glyph covers its whole cell, so the middle dot shows the foreground alone.
    page.Put(5, colour, "\x02", static_cast<uint8_t>(0x70 | colour));
    // A space has no dots, so only the background shows. From colour 8 on, the shift sets bit 7:
    // colour 12 gives CFh, which must come out as plain red, vga[4], hence the mask with 7 below.
    page.Put(6, colour, " ", static_cast<uint8_t>(colour << 4 | 0x0F));
  }
  const ScreenPicture picture = RenderScreen(WithFont(page, font));
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(PixelAt(picture, colour * 8 + 4, 5 * 16 + 8), vga[colour]) << "foreground " << colour;
    EXPECT_EQ(PixelAt(picture, colour * 8 + 4, 6 * 16 + 8), vga[colour & 7]) << "background " << colour;
  }
}

// Here y counts lines within the cell, 0 to 15, not picture rows.
struct CursorCase {
  const char* what;
  bool visible;
  int y;
  uint32_t colour;
};

class ScreenPictureCursor : public testing::TestWithParam<CursorCase> {};

TEST_P(ScreenPictureCursor, ShouldDrawAVisibleCursorAsTheCellsBottomTwoRows) {
  TextPage page;
  page.Put(10, 20, " ", 0x1E);
  const auto font = TestFont();
  pc::ScreenView view = WithFont(page, font);
  view.cursor_row = 10;
  view.cursor_column = 20;
  view.cursor_visible = GetParam().visible;
  const ScreenPicture picture = RenderScreen(view);
  // Column 20 spans x 160 to 167 and row 10 starts at y 160, so the loop covers the full width of
  // one line of the cell.
  for (int x = 160; x < 168; ++x) {
    EXPECT_EQ(PixelAt(picture, x, 160 + GetParam().y), GetParam().colour) << GetParam().what << " x " << x;
  }
  // This is the bottom-left dot of column 21, which would light up if the cursor ran wider than
  // its cell.
  EXPECT_EQ(PixelAt(picture, 168, 175), 0x000000u) << "the cell beside it";
}

INSTANTIATE_TEST_SUITE_P(Cursor, ScreenPictureCursor,
                         testing::Values(CursorCase{"row 14 in the foreground", true, 14, 0xFFFF55},
                                         CursorCase{"row 15 in the foreground", true, 15, 0xFFFF55},
                                         CursorCase{"row 13 stays background", true, 13, 0x0000AA},
                                         CursorCase{"a hidden cursor leaves row 15 alone", false, 15, 0x0000AA}));

// Reads a PNG back through libpng: its header fields and its pixels as RGB.
struct ReadBack {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  int interlace = 0;
  std::vector<uint8_t> rgb;
};

// A file that cannot be opened or decoded gives an empty rgb, so comparing it with a rendered
// picture fails without a separate check that the file exists.
ReadBack ReadPng(const std::filesystem::path& path) {
  ReadBack back;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return back;
  // The format must be set before PNG_IMAGE_SIZE, which works out the buffer from it: 640 x 400 x
  // 3 is 768000 bytes.
  image.format = PNG_FORMAT_RGB;
  back.rgb.resize(PNG_IMAGE_SIZE(image));
  back.width = image.width;
  back.height = image.height;
  if (!png_image_finish_read(&image, nullptr, back.rgb.data(), 0, nullptr)) back.rgb.clear();
  // The simplified reader converts whatever it finds, so the stored form
  // is read from the header itself: width, height, depth, type,
  // compression, filter, interlace after the signature and chunk head.
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The signature takes 8 bytes and the chunk length 4, so the type stands at 12, width at 16,
  // height at 20 and depth at 24. Interlace at 28 is the last byte needed, hence 29. Without a
  // header the depth stays 0 and fails the check for 8.
  if (bytes.size() >= 29 && std::string(bytes.begin() + 12, bytes.begin() + 16) == "IHDR") {
    back.bit_depth = static_cast<uint8_t>(bytes[24]);
    back.colour_type = static_cast<uint8_t>(bytes[25]);
    back.interlace = static_cast<uint8_t>(bytes[28]);
  }
  return back;
}

class ScreenPictureFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running at the same time out of each other's
    // folders. Clearing it first removes leftovers of an earlier run that had the same id.
    root_ = std::filesystem::temp_directory_path() /
            ("zv-picture-" + std::to_string(getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

TEST_F(ScreenPictureFiles, ShouldWriteAnEightBitRgbPngThatReadsBackPixelForPixel) {
  const auto font = TestFont();
  TextPage page;
  // Yellow on red has unequal red and blue parts, so swapped channels would show up in the
  // comparison.
  page.Put(0, 0, "\x01\x02\x03", 0x4E);
  page.Put(24, 79, "\x02", 0x8A);
  const ScreenPicture picture = RenderScreen(WithFont(page, font));
  WritePng(root_ / "shot.png", picture);

  const ReadBack back = ReadPng(root_ / "shot.png");
  EXPECT_EQ(back.width, 640u);
  EXPECT_EQ(back.height, 400u);
  EXPECT_EQ(back.bit_depth, 8);
  EXPECT_EQ(back.colour_type, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(back.interlace, PNG_INTERLACE_NONE);
  EXPECT_TRUE(back.rgb == picture.rgb) << "the pixels read back differ from the ones written";
}

TEST_F(ScreenPictureFiles, ShouldNameTheFileItCannotWrite) {
  const auto font = TestFont();
  const auto path = root_ / "missing" / "shot.png";
  try {
    WritePng(path, RenderScreen(WithFont(TextPage(), font)));
    // Reached only when nothing was thrown. An exception of another type passes the handler and
    // fails the test as well.
    FAIL() << "no error for a folder that does not exist";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
  }
}

TEST_F(ScreenPictureFiles, ShouldPutAPictureBesideEachDumpOfABlockingOrFinalScreen) {
  const auto font = TestFont();
  TextPage first;
  first.Put(0, 0, "\x02", 0x0C);
  TextPage last;
  last.Put(12, 40, "\x02", 0x1A);
  HeadlessConsole inner;
  // SetUp creates only root_, so the files expected below also show that dumping makes its own
  // folder.
  ScreenDumper dumper(root_ / "screens");
  DumpingConsole console(inner, dumper);
  console.Show(WithFont(first, font), pc::ShowReason::Working);
  console.Show(WithFont(first, font), pc::ShowReason::Blocking);
  console.Show(WithFont(last, font), pc::ShowReason::Working);
  console.Show(WithFont(last, font), pc::ShowReason::Final);

  const auto folder = root_ / "screens";
  EXPECT_TRUE(std::filesystem::exists(folder / "0001.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "0001.attr"));
  EXPECT_TRUE(ReadPng(folder / "0001.png").rgb == RenderScreen(WithFont(first, font)).rgb);
  // Two blocking or final screens were shown, but the final one goes under its own name and the
  // working ones take no number, so 0001 stays the only numbered picture.
  EXPECT_FALSE(std::filesystem::exists(folder / "0002.png"));
  EXPECT_TRUE(std::filesystem::exists(folder / "final.txt"));
  EXPECT_TRUE(ReadPng(folder / "final.png").rgb == RenderScreen(WithFont(last, font)).rgb);
}

}  // namespace
}  // namespace zv::frontend
