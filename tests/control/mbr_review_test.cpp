/*
 * Drives the review of a changed master boot record with scripted keys and checks the screen, the
 * table in memory, VI98.TBL and disk sector 0 afterwards. A ReviewRun plants a stored sector and a
 * current one in the program and then runs the review on them. The length of the key script picks
 * the moment to inspect: when the keys run out, the review is still waiting and its screen can be
 * read. The fixtures supply the machine and its original sector, and the parameter tables supply
 * the sectors, texts and colours. The last fixture runs the whole program instead, so the table
 * and the change come from real passes.
 */
#include "control/mbr_review.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "control/mbr_analyzer.h"
#include "control/system_table.h"
#include "platform/toolkit/text_strings.h"
#include "run/scrambler.h"
#include "support/test_machine.h"
#include "ui/message_dialog.h"

namespace zv::testing {
namespace {

using toolkit::Center;
using toolkit::PadRight;

// The warning window's interior: columns 8-72, rows 5-21; its text lines
// are 64 columns wide.
constexpr int TextColumn = 8;
// Captions are compared over this full width, padding included, so text left over from another
// window would also fail a check.
constexpr int TextWidth = 64;
constexpr int BarRow = 20;
constexpr int HelpRow = 24;

// Screen bytes of a row, as the program wrote them (code page 866).
std::string Cells(TestRun& run, int row, int column, int count) {
  // Bytes above 127 keep their code page value here, so expected Cyrillic text has to be spelled
  // as code page 866 bytes and not as UTF-8.
  std::string bytes;
  for (int c = column; c < column + count; ++c) bytes += static_cast<char>(run.Char(row, c));
  return bytes;
}

// Accepts a vector of any length: a shorter one leaves zeros at the end of the sector, and a
// longer one is cut at the sector size.
SectorBuffer AsSector(const std::vector<uint8_t>& bytes) {
  SectorBuffer sector{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), sector.size()), sector.begin());
  return sector;
}

// Disk reads come back as vectors, so sectors are turned into vectors before the two are compared.
std::vector<uint8_t> Bytes(const SectorBuffer& sector) { return {sector.begin(), sector.end()}; }

// XOR with FFh changes every bit, so a listed byte is sure to differ from the original whatever it
// was. An offset listed twice would be flipped back, and offsets are not checked against the
// sector size. The sector is taken by value, so the caller's copy stays intact.
SectorBuffer WithBytesFlipped(SectorBuffer sector, const std::vector<size_t>& offsets) {
  for (size_t offset : offsets) sector[offset] ^= 0xFF;
  return sector;
}

// A sector the virus base knows: the Stoned signature where it stands, on a
// sector that no loader record claims.
SectorBuffer StonedSector() {
  // Zeros everywhere else keep loader code out of the sector. The eleven signature bytes fill
  // offsets 161 to 171, and 55h AAh at 510 and 511 give it the usual boot record ending.
  SectorBuffer sector{};
  const uint8_t signature[] = {0x33, 0xC0, 0x8E, 0xD8, 0xFA, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB};
  std::copy(std::begin(signature), std::end(signature), sector.begin() + 161);
  sector[510] = 0x55;
  sector[511] = 0xAA;
  return sector;
}

// A record as the table file holds it: the format stamp and zero fields
// around the scrambled image of `mbr`.
std::vector<uint8_t> TableFileRecord(const SectorBuffer& mbr, uint16_t stamp = control::TableFormatStamp) {
  std::vector<uint8_t> record(control::SystemTableSize, 0);
  record[0] = 0x1B;
  // The stamp is stored low byte first: 0x1234 becomes 34h, then 12h.
  record[control::TableFormatStampOffset] = static_cast<uint8_t>(stamp & 0xFF);
  record[control::TableFormatStampOffset + 1] = static_cast<uint8_t>(stamp >> 8);
  std::copy(mbr.begin(), mbr.end(), record.begin() + control::TableMbrImageOffset);
  // Scrambling comes after the copy and covers the image alone; the stamp and the other fields
  // stay plain in the file.
  run::Scramble(std::span<uint8_t>(record).subspan(control::TableMbrImageOffset, control::TableImageSize));
  return record;
}

// Reverses the image part of TableFileRecord on a private copy, so the file on the machine stays
// scrambled.
SectorBuffer ImageInTableFile(const TestMachine& machine) {
  std::vector<uint8_t> record = ReadFileBytes(machine.Home("VI98.TBL"));
  EXPECT_GE(record.size(), control::SystemTableSize);
  // The size expectation above does not stop the function. Resizing gives a short file enough
  // bytes for the subspan below, and drops whatever follows the system table in a longer one.
  record.resize(control::SystemTableSize);
  std::span<uint8_t> image = std::span<uint8_t>(record).subspan(control::TableMbrImageOffset, control::TableImageSize);
  run::Unscramble(image);
  SectorBuffer sector;
  std::copy(image.begin(), image.end(), sector.begin());
  return sector;
}

// The review as the results review reaches it: the program's state as
// start-up and a control pass leave it, with the table's reference copy
// `stored` (in memory and in vi98.tbl) and the sector read now `now`.
class ReviewRun {
 public:
  // Each construction writes VI98.TBL anew, so a test that needs the file as it was before the
  // review must read it after this point.
  ReviewRun(const TestMachine& machine, std::string_view keys, const SectorBuffer& stored, const SectorBuffer& now,
            bool virus_in_mbr = false, uint16_t stamp = control::TableFormatStamp)
      : run_(machine, keys) {
    toolkit::Toolkit& kit = run_.kit();
    kit.Initialize();
    PrepareLikeStartUp(run_);
    kit.cursor().Hide();
    Program& program = run_.program();
    const std::vector<uint8_t> record = TableFileRecord(stored, stamp);
    WriteFileBytes(machine.Home("VI98.TBL"), record);
    std::copy(record.begin(), record.end(), program.SystemTable.begin());
    // The record just copied holds the scrambled image, so the plain sector is laid over it. The
    // file and the memory copy therefore differ in the image bytes, although both stand for the
    // same sector.
    std::copy(stored.begin(), stored.end(), program.SystemTable.begin() + control::TableMbrImageOffset);
    // These three fields stand in for the control pass: the sector, the mark that it was read, and
    // the virus finding. The finding is set by the caller and is not worked out from the sector's
    // bytes.
    program.Snapshot.MbrBios = now;
    program.Snapshot.MbrBiosRead = true;
    program.Snapshot.VirusInMbr = virus_in_mbr;
  }

  // True when the review returned; false when it was still waiting for a
  // key when the script ran out.
  bool Review() {
    return CameBack([this] { control::ReviewMbrChange(run_.program()); });
  }

  TestRun& run() { return run_; }
  Program& program() { return run_.program(); }

 private:
  TestRun run_;
};

class MbrReviewTest : public ::testing::Test {
 protected:
  // Reads the sector before any test writes to the disk, so original_ is the reference copy that
  // Start puts in the table.
  MbrReviewTest() : original_(AsSector(machine_.ReadHddSector(0))) {}

  std::unique_ptr<ReviewRun> Start(std::string_view keys, const SectorBuffer& now, bool virus = false) {
    return std::make_unique<ReviewRun>(machine_, keys, original_, now, virus);
  }
  // Offset 100 lies below 446, so this counts as a change of loader code and leaves the partition
  // table alone.
  SectorBuffer Changed() const { return WithBytesFlipped(original_, {100}); }

  // Must be declared before original_, because members are initialised in declaration order and
  // the constructor reads original_ from this machine.
  TestMachine machine_;
  SectorBuffer original_;  // the new machine's DOS loader
};

// --- The warning window -----------------------------------------------------

struct WarningLine {
  int row;
  std::string text;
  uint8_t attribute;  // of the line's first written character
};

struct WarningCase {
  // Becomes part of the test's name, so it may hold only characters that GoogleTest accepts there,
  // and it must be unique within its suite.
  const char* name;
  bool virus;
  std::vector<WarningLine> lines;
};

class WarningText : public MbrReviewTest, public ::testing::WithParamInterface<WarningCase> {};

// The empty key script stops the review at its first wait for a key, when the warning is complete
// and nothing has been chosen yet.
TEST_P(WarningText, ShouldExplainTheChangeByWhatWasFound) {
  const WarningCase& c = GetParam();
  auto review = Start("", c.virus ? StonedSector() : Changed(), c.virus);
  EXPECT_FALSE(review->Review()) << "waits in the option bar";
  TestRun& run = review->run();
  EXPECT_NE(run.Row(4).find(" Warning! "), std::string::npos);
  for (const WarningLine& line : c.lines) {
    SCOPED_TRACE(line.text);
    EXPECT_EQ(Cells(run, line.row, TextColumn, TextWidth), Center(line.text, TextWidth));
    // Finds the first visible character to read its colour. A 46-character line centred in 64
    // cells has 9 blanks before it, so the attribute is read at column 8 + 9 = 17. An empty line
    // has no such character, and the colour of its first blank cell is checked instead.
    const size_t first = Center(line.text, TextWidth).find_first_not_of(' ');
    const int column = TextColumn + static_cast<int>(first == std::string::npos ? 0 : first);
    EXPECT_EQ(run.Attr(line.row, column), line.attribute);
  }
}

// Rows 5 to 9 read the same with and without a virus. Trailing blanks in a text count as part of
// it when it is centred, so trimming them would shift the expected line.
const std::vector<WarningLine> CommonLines = {
    {5, "On the disk the suspicious changes - are detected  ", 0x4F},
    {6, "characteristic for viruses!", 0x4F},
    {7, "", 0xCE},
    {8, "MASTER-BOOT sector was changed!", 0xCE},
    {9, "", 0x4E},
};

// Works on a copy, so both cases start from the same unchanged common rows.
std::vector<WarningLine> With(std::vector<WarningLine> more) {
  std::vector<WarningLine> lines = CommonLines;
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// The texts are matched byte for byte, odd spelling and spacing included. Without a virus the
// advice runs to row 18 and its last three rows have their own colour; with one, the virus name is
// shown on row 13.
INSTANTIATE_TEST_SUITE_P(
    ByVirusFinding, WarningText,
    ::testing::Values(
        WarningCase{"LegalChange", false,
                    With({{10, "Change system areas can be called as by operations ", 0x4E},
                          {11, "of a virus, and legal operations a number programs.", 0x4E},
                          {12, "For example, the change can take place for want to ", 0x4E},
                          {13, "installation of the new version operating system.  ", 0x4E},
                          {14, "You can restore a former state, saved in to table  ", 0x4E},
                          {15, "ZV ' 98 or to continue review of changes.         ", 0x4E},
                          {16, "If you are not sure, whether it is necessary to    ", 0x4B},
                          {17, "restore loading sector, stop operation on the      ", 0x4B},
                          {18, "computer and address to the expert.                ", 0x4B}})},
        // The bell's line end leaves row 10 empty.
        WarningCase{"VirusFound", true,
                    With({{10, "", 0x40},
                          {11, "Change of system areas is called by operations  ", 0x4E},
                          {12, "of a VIRUS!", 0x4E},
                          {13, "Found virus  - m512.Stoned.based", 0x4F},
                          {14, "You can restore a former state, saved in ", 0x4E},
                          {15, "system table ZV ' 98 ", 0x4E},
                          {16, "It is recommended TO RESTORE changed sector!!!", 0x4E},
                          {17, "", 0x40}})}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

// --- The option bar ---------------------------------------------------------

struct BarItemCase {
  int rights;  // Right presses from the first item
  const char* caption;
  int column;
  // Screen column of the letter that picks the item, which need not be the first one: " Continue "
  // starts at 29 and its letter at 31 is the "o", while " Restore " starts at 42 and its letter at
  // 43 is the "R".
  int letter_column;
  const char* help;
};

// Listed in bar order, so an item's index equals its number of Right presses. Other tests take the
// help texts for the first two items from here by index.
const std::vector<BarItemCase> BarItems = {
    {0, " Analyzer ", 16, 17, " Receive the detailed information on changes"},
    {1, " Continue ", 29, 31, " Continue and to update data if it is necessary "},
    {2, " Restore ", 42, 43, " Restore standard sector"},
    {3, " Scaner  ", 57, 59, " Start anti-virus scaner (Dr. Web, AVP or other)"},
};

TEST_F(MbrReviewTest, ShouldShowTheFourItemsOnRowTwentyWithTheHighlightedOnesHelpLine) {
  for (const BarItemCase& c : BarItems) {
    SCOPED_TRACE(c.caption);
    std::string keys;
    for (int i = 0; i < c.rights; ++i) keys += "Right ";
    auto review = Start(keys, Changed());
    EXPECT_FALSE(review->Review());
    TestRun& run = review->run();
    for (const BarItemCase& item : BarItems) {
      const std::string caption = item.caption;
      EXPECT_EQ(Cells(run, BarRow, item.column, static_cast<int>(caption.size())), caption);
      // Compares addresses, which works because both loops refer to elements of the same vector.
      // Exactly one item is expected to be lit in each round.
      const bool lit = &item == &c;
      // A caption's first cell is a blank, so this reads the item's own colour and not that of its
      // selection letter.
      EXPECT_EQ(run.Attr(BarRow, item.column), lit ? 0x70 : 0x4F) << item.caption;
    }
    // The highlighted item's selection letter stands out in white on red.
    EXPECT_EQ(run.Attr(BarRow, c.letter_column), 0x4F);
    // Padding to 80 shows that a shorter help text leaves nothing of a longer one behind when the
    // highlight moves.
    EXPECT_EQ(Cells(run, HelpRow, 1, 80), PadRight(c.help, 80));
    EXPECT_EQ(run.Attr(HelpRow, 1), 0x1F);
  }
}

TEST_F(MbrReviewTest, ShouldKeepTheBarsBlankFrameInsideTheWarningWindow) {
  auto review = Start("", Changed());
  EXPECT_FALSE(review->Review());
  TestRun& run = review->run();
  // Row 22 is the window's bottom frame line: it must stay whole while the
  // bar is up.
  for (int column = 8; column <= 72; ++column) {
    // CDh is the double horizontal line of code page 866. A blank in its place would mean that the
    // bar's frame had spilled over the window's border.
    EXPECT_EQ(run.Char(22, column), 0xCD) << "column " << column;
    EXPECT_EQ(run.Attr(22, column), 0x4E) << "column " << column;
  }
  // The frame of blanks on rows 19 and 21 shows the window's red.
  for (int row : {19, 21}) {
    for (int column = 15; column <= 66; ++column) {
      // Only the background half of the attribute matters for a blank cell: 4Eh and 4Fh both give
      // 40h and pass, while 70h fails.
      EXPECT_EQ(run.Attr(row, column) & 0xF0, 0x40) << "row " << row << " column " << column;
    }
  }
}

struct LetterCase {
  const char* key;
  // Screen row where the expected text must appear; 0 means that the whole screen is searched.
  int row;
  const char* expected;  // what the chosen item shows
};

// A letter acts at once, without Enter. Each item picked here opens something that waits for a
// further key, so the review does not return.
TEST_F(MbrReviewTest, ShouldActOnAnItemPickedByItsLetter) {
  const std::vector<LetterCase> cases = {
      {"a", 14, "[MBR]"},                    // the analyzer window
      {"o", 0, "To update the table?"},      // Continue asks
      {"r", 0, "Change can be irreparable!"},  // Restore asks
      {"R", 0, "Change can be irreparable!"},
  };
  for (const LetterCase& c : cases) {
    SCOPED_TRACE(c.key);
    auto review = Start(c.key, Changed());
    EXPECT_FALSE(review->Review());
    const std::string screen = c.row > 0 ? review->run().Row(c.row) : review->run().Text();
    EXPECT_NE(screen.find(c.expected), std::string::npos) << review->run().Text();
  }
}

// Scaner is the last item in the bar, so a highlight on the first one shows that a fresh bar was
// put up after it.
TEST_F(MbrReviewTest, ShouldShowTheBarAgainAfterScaner) {
  auto review = Start("c", Changed());
  EXPECT_FALSE(review->Review());
  TestRun& run = review->run();
  EXPECT_EQ(Cells(run, BarRow, 16, 10), " Analyzer ");
  EXPECT_EQ(run.Attr(BarRow, 16), 0x70) << "a new bar starts on the first item";
  EXPECT_EQ(Cells(run, HelpRow, 1, 80), PadRight(BarItems[0].help, 80));
}

// Right between the Esc presses proves that the bar still reads keys after two of them. The last
// Esc must not reset the highlight, which would then be back at column 16.
TEST_F(MbrReviewTest, ShouldIgnoreEscInTheBar) {
  auto review = Start("Esc Esc Right Esc", Changed());
  EXPECT_FALSE(review->Review()) << "Esc is no way out of the review";
  TestRun& run = review->run();
  EXPECT_EQ(run.Attr(BarRow, 29), 0x70) << "the bar stays and keeps its highlight";
  EXPECT_EQ(Cells(run, HelpRow, 1, 80), PadRight(BarItems[1].help, 80));
}

// --- The analyzer -----------------------------------------------------------

// The analyzer's interior: columns 3-76, rows 14-19.
constexpr int AnalyzerRow = 14;
constexpr int AnalyzerColumn = 3;

// Row and column count from 1 inside the window, so (1, 6) is read at screen row 14, column 3 + 6
// - 1 = 8.
std::string AnalyzerText(TestRun& run, int row, int column, size_t length) {
  return Cells(run, AnalyzerRow + row - 1, AnalyzerColumn + column - 1, static_cast<int>(length));
}

struct RangeCase {
  const char* name;
  std::vector<size_t> changed;
  bool loader_changed;
  bool table_changed;
};

class AnalyzerRanges : public MbrReviewTest, public ::testing::WithParamInterface<RangeCase> {};

// Enter on the first item opens the analyzer, and the script ends there so that its window can be
// read.
TEST_P(AnalyzerRanges, ShouldTellLoaderCodeFromPartitionTable) {
  const RangeCase& c = GetParam();
  auto review = Start("Enter", WithBytesFlipped(original_, c.changed));
  EXPECT_FALSE(review->Review()) << "waits in the analyzer";
  TestRun& run = review->run();
  const std::string loader = c.loader_changed ? "Code of loader is changed!" : "Code of loader was NOT changed.";
  const std::string table = c.table_changed ? "Partition table is changed!" : "Partition table was NOT changed.";
  EXPECT_EQ(AnalyzerText(run, 1, 6, 5), "[MBR]");
  // One cell more than the text is compared, so the longer "NOT" wording or other leftovers behind
  // the text would fail.
  EXPECT_EQ(AnalyzerText(run, 1, 12, loader.size() + 1), loader + " ");
  // Adding 11 to the interior's first column gives its twelfth column, where the message begins;
  // the highlight colour marks a changed part.
  EXPECT_EQ(run.Attr(AnalyzerRow, AnalyzerColumn + 11), c.loader_changed ? 0x4F : 0x4E);
  EXPECT_EQ(AnalyzerText(run, 2, 5, 6), "[Part]");
  EXPECT_EQ(AnalyzerText(run, 2, 12, table.size() + 1), table + " ");
  EXPECT_EQ(run.Attr(AnalyzerRow + 1, AnalyzerColumn + 11), c.table_changed ? 0x4F : 0x4E);
}

// The border lies between 445 and 446: offsets 0 to 445 are loader code, and 446 to 511 count as
// partition table. The two signature bytes at the end belong to the second group, so damage to
// them is reported as a table change.
INSTANTIATE_TEST_SUITE_P(
    ByChangedBytes, AnalyzerRanges,
    ::testing::Values(RangeCase{"FirstCodeByte", {0}, true, false},
                      RangeCase{"LastCodeByte", {445}, true, false},
                      RangeCase{"FirstTableByte", {446}, false, true},
                      RangeCase{"SignatureByte", {510}, false, true},
                      RangeCase{"LastSignatureByte", {511}, false, true},
                      RangeCase{"BothAroundTheBorder", {445, 446}, true, true},
                      RangeCase{"CodeAndTable", {200, 470}, true, true}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

struct VerdictCase {
  const char* name;
  // A function and not a ready sector, because the original is read from the fixture's machine,
  // which does not exist yet when the parameters are made. The lambdas capture nothing, so they
  // convert to this pointer type.
  SectorBuffer (*now)(const SectorBuffer& original);
  bool virus;
  std::string new_text;
  std::string total;
  uint8_t total_attribute;
};

class AnalyzerVerdict : public MbrReviewTest, public ::testing::WithParamInterface<VerdictCase> {};

// The old sector is the same known loader in every case, so its line and colour are fixed; the new
// sector's text and the total come from the parameters.
TEST_P(AnalyzerVerdict, ShouldClassifyBothSectorsAndSumUp) {
  const VerdictCase& c = GetParam();
  auto review = Start("Enter", c.now(original_), c.virus);
  EXPECT_FALSE(review->Review());
  TestRun& run = review->run();
  const std::string dos_loader = " DOS \xA2\xA5\xE0\xE1\xA8\xA9 5,6,7";  // " DOS версий 5,6,7"
  EXPECT_EQ(AnalyzerText(run, 3, 1, 10), " [Old MBR]");
  EXPECT_EQ(AnalyzerText(run, 3, 11, dos_loader.size()), dos_loader);
  EXPECT_EQ(run.Attr(AnalyzerRow + 2, AnalyzerColumn + 11), 0x4E);
  EXPECT_EQ(AnalyzerText(run, 4, 2, 9), "[New MBR]");
  EXPECT_EQ(AnalyzerText(run, 4, 11, c.new_text.size() + 1), c.new_text + " ");
  EXPECT_EQ(run.Attr(AnalyzerRow + 3, AnalyzerColumn + 11), 0x4F);
  EXPECT_EQ(AnalyzerText(run, 6, 4, 7), "[Total]");
  EXPECT_EQ(AnalyzerText(run, 6, 12, c.total.size() + 1), c.total + " ");
  EXPECT_EQ(run.Attr(AnalyzerRow + 5, AnalyzerColumn + 11), c.total_attribute);
  EXPECT_EQ(Cells(run, 20, 61, 14), "[ ESC - back ]");
  EXPECT_EQ(run.Attr(20, 61), 0x4F);
}

// Offset 460 is in the partition table, so the loader is still recognised and the total advises an
// update. Offset 0 is loader code, and one changed byte there is enough to make the loader
// unknown. The infected case needs the flag as well as the sector.
INSTANTIATE_TEST_SUITE_P(
    ByNewSector, AnalyzerVerdict,
    ::testing::Values(
        VerdictCase{"KnownLoader", [](const SectorBuffer& o) { return WithBytesFlipped(o, {460}); }, false,
                    " DOS \xA2\xA5\xE0\xE1\xA8\xA9 5,6,7", "The sector is standart. Update the table", 0x4A},
        VerdictCase{"Unknown", [](const SectorBuffer& o) { return WithBytesFlipped(o, {0}); }, false,
                    " MBR non standart!", "Sector is suspicious on availability of a virus!", 0x4F},
        VerdictCase{"Infected", [](const SectorBuffer&) { return StonedSector(); }, true,
                    " infected - m512.Stoned.based", "VIRUS IS DETECTED! Select item \"Restore\"!", 0xCF}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

// The second Enter and the x must do nothing; Esc alone closes the window, and the review itself
// goes on in the bar.
TEST_F(MbrReviewTest, ShouldLeaveTheAnalyzerOnlyOnEsc) {
  auto review = Start("Enter Enter x Esc", Changed());
  EXPECT_FALSE(review->Review());
  TestRun& run = review->run();
  EXPECT_EQ(run.Row(14).find("[MBR]"), std::string::npos) << "the analyzer window is gone";
  EXPECT_EQ(Cells(run, 14, TextColumn, TextWidth), Center("You can restore a former state, saved in to table  ", 64))
      << "the warning text under it is back";
  EXPECT_EQ(run.Attr(BarRow, 16), 0x70) << "and the bar is up again";
}

// --- Continue ---------------------------------------------------------------

TEST_F(MbrReviewTest, ShouldStoreTheNewSectorOnContinueAndYes) {
  const SectorBuffer now = Changed();
  auto review = Start("Right Enter Enter", now);
  EXPECT_TRUE(review->Review());
  EXPECT_EQ(Bytes(ImageInTableFile(machine_)), Bytes(now));
  EXPECT_EQ(Bytes(control::TableMbrImage(review->program())), Bytes(now));
  EXPECT_EQ(Cells(review->run(), HelpRow, 1, 80), std::string(79, ' ') + " ") << "the status line is cleared";
}

TEST_F(MbrReviewTest, ShouldShowTheQuestionsStatusLineWhileContinueAsks) {
  auto review = Start("Right Enter", Changed());
  EXPECT_FALSE(review->Review());
  TestRun& run = review->run();
  EXPECT_EQ(Cells(run, HelpRow, 1, 79), PadRight(" Yes - to save changed, No - to not save", 79));
  EXPECT_NE(run.Text().find(" Changes! "), std::string::npos);
  EXPECT_NE(run.Text().find("If you doubt - address to the expert!"), std::string::npos);
}

struct KeepCase {
  const char* name;
  bool virus;
  bool config_created;
  // The script must be just long enough to finish: a question that was not expected would find no
  // key left and Review would give false.
  const char* keys;
};

class ContinueKeepsTable : public MbrReviewTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(ContinueKeepsTable, ShouldLeaveTheTableAsItWas) {
  const KeepCase& c = GetParam();
  const SectorBuffer now = c.virus ? StonedSector() : Changed();
  auto review = Start(c.keys, now, c.virus);
  // Set after the constructor has prepared the program and before the review reads it.
  review->program().ConfigCreated = c.config_created;
  const std::vector<uint8_t> file_before = ReadFileBytes(machine_.Home("VI98.TBL"));
  EXPECT_TRUE(review->Review()) << "Continue ends the review without a further key";
  EXPECT_EQ(ReadFileBytes(machine_.Home("VI98.TBL")), file_before);
  EXPECT_EQ(Bytes(control::TableMbrImage(review->program())), Bytes(original_));
}

// The first two cases leave the review with the Enter on Continue alone. In the third, the second
// Right moves the focus from Yes to No.
INSTANTIATE_TEST_SUITE_P(
    WhenNothingIsToBeStored, ContinueKeepsTable,
    ::testing::Values(KeepCase{"VirusFoundAsksNothing", true, false, "Right Enter"},
                      KeepCase{"NewConfigurationAsksNothing", false, true, "Right Enter"},
                      KeepCase{"AnsweredNo", false, false, "Right Enter Right Enter"}),
    [](const ::testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

// --- Restore ----------------------------------------------------------------

// The disk holds the changed sector; the table, the one it had before.
class RestoreTest : public MbrReviewTest {
 protected:
  // Writes the changed sector to the disk as well as to the snapshot, so a restore has something
  // to undo and a refused one can be told from a successful one.
  std::unique_ptr<ReviewRun> StartOnChangedDisk(std::string_view keys) {
    machine_.WriteHddSector(0, Bytes(Changed()));
    return Start(keys, Changed());
  }
};

// The question opens with the focus on No, so pressing Enter twice in a row does not write to the
// disk.
TEST_F(RestoreTest, ShouldWriteNothingWhenTheQuestionIsAnsweredOnItsFocus) {
  auto review = StartOnChangedDisk("Right Right Enter Enter");
  EXPECT_FALSE(review->Review()) << "back in the bar";
  EXPECT_EQ(machine_.ReadHddSector(0), Bytes(Changed()));
  EXPECT_EQ(review->run().Attr(BarRow, 16), 0x70);
}

TEST_F(RestoreTest, ShouldAskWithNoFocused) {
  auto review = StartOnChangedDisk("Right Right Enter");
  EXPECT_FALSE(review->Review());
  TestRun& run = review->run();
  EXPECT_NE(run.Text().find("You are sure ?"), std::string::npos);
  EXPECT_NE(run.Text().find(" !!! "), std::string::npos);
  const std::string buttons = run.Row(13);
  EXPECT_NE(buttons.find("\u25BA   No   \u25C4"), std::string::npos) << buttons;
}

TEST_F(RestoreTest, ShouldWriteTheStoredSectorAndThenNeverLetGo) {
  // Left moves from No to Yes and the next Enter writes the sector. The three Enters after that
  // must not bring the review back to the bar.
  auto review = StartOnChangedDisk("Right Right Enter Left Enter Enter Enter Enter");
  EXPECT_FALSE(review->Review()) << "the success message stays until the machine is restarted";
  EXPECT_EQ(machine_.ReadHddSector(0), Bytes(original_));
  const std::string screen = review->run().Text();
  EXPECT_NE(screen.find("Restoring is conducted successfully!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Press Reset for restarting!"), std::string::npos);
}

TEST_F(RestoreTest, ShouldReportAFailedWriteAndGoBackToTheBar) {
  // Set before the runs are built, so that the review's write fails. The setup's own write still
  // gets through, as the changed sector found on the disk at the end shows.
  machine_.SetTomlLine("write-protected =", "write-protected = true");
  auto failing = StartOnChangedDisk("Right Right Enter Left Enter");
  EXPECT_FALSE(failing->Review());
  EXPECT_NE(failing->run().Text().find("Restore MBR it was not possible!"), std::string::npos);
  EXPECT_NE(failing->run().Text().find("It is recommended to start scaner!"), std::string::npos);

  // The same script with one Enter more: the first run shows the message, this one shows what
  // follows once it is dismissed.
  auto after_ok = StartOnChangedDisk("Right Right Enter Left Enter Enter");
  EXPECT_FALSE(after_ok->Review());
  EXPECT_EQ(machine_.ReadHddSector(0), Bytes(Changed()));
  EXPECT_EQ(after_ok->run().Text().find("Restore MBR it was not possible!"), std::string::npos);
  EXPECT_EQ(after_ok->run().Attr(BarRow, 16), 0x70) << "the bar is back";
}

// A stored copy that cannot be a master boot record (random bytes load
// silently from a damaged table) is never written over the disk: a
// message says so and the bar comes back.
TEST_F(RestoreTest, ShouldRefuseAStoredCopyThatIsNoMasterBootRecord) {
  struct Case {
    const char* name;
    SectorBuffer stored;
    uint16_t stamp;
  };
  // Differs from a good copy in one byte only, so the missing 55h at offset 510 must be enough for
  // a refusal.
  SectorBuffer unsigned_copy = original_;
  unsigned_copy[510] = 0x00;
  SectorBuffer random_bytes;
  // A fixed pattern, so each run sees the same bytes: 0 gives 11, 1 gives 48, and 7 gives 270, cut
  // to 14. Offset 510 gets C1h, so the boot signature is missing here too.
  for (size_t i = 0; i < random_bytes.size(); ++i) random_bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  for (const Case& c : {Case{"no 55h AAh at its end", unsigned_copy, control::TableFormatStamp},
                        Case{"a table without the format stamp", original_, 0x1234},
                        Case{"random bytes", random_bytes, 0x9C41}}) {
    SCOPED_TRACE(c.name);
    machine_.WriteHddSector(0, Bytes(Changed()));
    // Its last Enter dismisses the refusal, so this run checks the disk and the bar; the second
    // run stops one key earlier to read the message itself.
    ReviewRun review(machine_, "Right Right Enter Left Enter Enter", c.stored, Changed(), false, c.stamp);
    EXPECT_FALSE(review.Review()) << "back in the bar";
    EXPECT_EQ(machine_.ReadHddSector(0), Bytes(Changed())) << "nothing written";
    const std::string screen = review.run().Text();
    EXPECT_EQ(screen.find("Restoring is conducted successfully!"), std::string::npos) << screen;
    EXPECT_EQ(review.run().Attr(BarRow, 16), 0x70) << "the bar is back";
    ReviewRun shown(machine_, "Right Right Enter Left Enter", c.stored, Changed(), false, c.stamp);
    EXPECT_FALSE(shown.Review());
    EXPECT_NE(shown.run().Text().find("The copy of MBR in the table is damaged!"), std::string::npos)
        << shown.run().Text();
  }
}

// --- Whole program ----------------------------------------------------------

// A machine whose tables were made by a first automatic pass (which asks
// to make the file table), and whose master boot record then changed in a
// partition entry.
class ChangedAfterFirstPass : public ::testing::Test {
 protected:
  // The first pass must end normally, or there would be no table to compare with; the assertion
  // stops the test before the disk is changed.
  void SetUp() override {
    ASSERT_EQ(RunWholeProgram(machine_, "A", "Enter").exit_code, 255);
    original_ = machine_.ReadHddSector(0);
    changed_ = original_;
    // 470 - 446 = 24, which falls in the second 16-byte partition entry, so the loader code stays
    // the same.
    changed_[470] ^= 0xFF;
    machine_.WriteHddSector(0, changed_);
  }

  TestMachine machine_;
  std::vector<uint8_t> original_;
  std::vector<uint8_t> changed_;
};

TEST_F(ChangedAfterFirstPass, ShouldWriteTheTablesSectorBackAndStayInTheMessage) {
  // Yes to "To map explicitly?", then Restore, Yes, and Ok twice.
  const RunResult result = RunWholeProgram(machine_, "A", "Enter Right Right Enter Left Enter Enter Enter");
  // The program never ends by itself after a restore: the run gives 124 with all keys used, where
  // a normal end gives 255.
  EXPECT_EQ(result.exit_code, 124) << result.screen;
  EXPECT_TRUE(result.keys_used_up);
  EXPECT_NE(result.screen.find("Restoring is conducted successfully!"), std::string::npos) << result.screen;
  EXPECT_EQ(machine_.ReadHddSector(0), original_);
  EXPECT_EQ(Bytes(ImageInTableFile(machine_)), original_);
}

// Continue accepts the change by altering the table and not the disk. The second run gets no keys,
// so it can end with 255 only if nothing is asked.
TEST_F(ChangedAfterFirstPass, ShouldReportNoChangeOnceContinueHasStoredTheNewSector) {
  // Yes to "To map explicitly?", then Continue and Yes.
  const RunResult stored = RunWholeProgram(machine_, "A", "Enter Right Enter Enter");
  EXPECT_EQ(stored.exit_code, 255) << stored.screen;
  EXPECT_EQ(Bytes(ImageInTableFile(machine_)), changed_);
  EXPECT_EQ(machine_.ReadHddSector(0), changed_) << "the disk is left as it is";
  // A change would stop the next pass at its question.
  EXPECT_EQ(RunWholeProgram(machine_, "A").exit_code, 255);
}

}  // namespace
}  // namespace zv::testing
