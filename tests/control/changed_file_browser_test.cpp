/*
 * Runs the browser of changed files over a list written by the test and checks what it leaves on
 * the screen. BrowserRun does the whole run in its constructor: it feeds the keys and stops either
 * when the browser returns or when the keys run out. The tests then read the panel, the counter,
 * the highlighted item and the bells from the stopped machine.
 */
#include "control/changed_file_browser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/review_test_support.h"
#include "files/changed_files.h"
#include "support/test_machine.h"

namespace zv::testing {
namespace {

using namespace review;

// One file of a list and what the panel shows for it.
struct PanelCase {
  // Each expected text carries its row, column and attribute; blanks in it count, since they prove
  // that older text was cleared.
  const char* name;
  files::ChangedFileEntry entry;
  std::vector<ExpectedText> shown;
};

// The browser over a list the test wrote, with the keys given; the screen
// as it stands when the keys are used up.
class BrowserRun {
 public:
  // The members are built in the order of their declaration, so run_ must stay before list_, which
  // takes its machine from it.
  BrowserRun(const TestMachine& machine, std::string_view keys) : run_(machine, keys), list_(run_.pc()) {
    run_.kit().crt().TextMode(3);
    run_.kit().windows().SetFrameChars(toolkit::DoubleFrame);
    // The fatal ASSERT macros contain a return statement and cannot be used in a constructor,
    // hence EXPECT.
    EXPECT_TRUE(list_.Open());
    browser_ = std::make_unique<control::ChangedFileBrowser>(run_.program(), list_);
    // Running out of keys throws MachineHalt out of Run, so returned_ stays false; it turns true
    // only when the browser ends by itself.
    try {
      browser_->Run();
      returned_ = true;
    } catch (const MachineHalt&) {
    }
  }
  ~BrowserRun() {
    // The browser refers to the list, so it goes first, and the list is closed while the machine
    // under it still exists.
    browser_.reset();
    list_.Close();
  }
  TestRun& run() { return run_; }
  control::ChangedFileBrowser& browser() { return *browser_; }
  bool returned() const { return returned_; }

 private:
  TestRun run_;
  files::ChangedFileList list_;
  std::unique_ptr<control::ChangedFileBrowser> browser_;
  bool returned_ = false;
};

TEST(ChangedFileBrowser, ShouldDrawThePanelOfTheHighlightedFile) {
  const std::string blanks21(21, ' ');
  // The first two cases stand on both sides of a colour limit: 101000 - 1000 = 100000 is still
  // red, 100001 is white. A shrunken file shows no difference, and equal checksums leave the place
  // of "Changed CRC!" blank.
  const std::vector<PanelCase> cases = {
      {"grew by 100000: red",
       Entry("C:\\A.COM", 1000, 101000, 0x1234, 0x1234),
       {{4, 5, "Old length:    1000      ", 0x1F},
        {4, 31, "New length:  101000    ", 0x1F},
        {4, 55, "Difference +100000    ", 0x14},
        {5, 5, "Old CRC16:     1234      ", 0x1F},
        {5, 31, "New CRC16:   1234      ", 0x1F},
        {5, 55, blanks21, 0x1F}}},
      {"grew by 100001: white",
       Entry("C:\\B.COM", 1000, 101001, 0x0001, 0xABCD),
       {{4, 55, "Difference +100001    ", 0x1F},
        {5, 31, "New CRC16:   ABCD      ", 0x1F},
        {5, 55, "Changed CRC!   ", 0x14}}},
      {"shrank",
       Entry("C:\\C.COM", 500, 20, 0x00FF, 0x00FF),
       {{4, 5, "Old length:    500       ", 0x1F},
        {4, 31, "New length:  20        ", 0x1F},
        {4, 55, blanks21, 0x1F},
        {5, 5, "Old CRC16:     00FF      ", 0x1F},
        {5, 55, blanks21, 0x1F}}},
      {"deleted",
       Entry("C:\\D.COM", 500, 0, 0x1111, 0, true),
       {{4, 5, std::string(28, ' ') + "File is deleted!" + std::string(28, ' '), 0x1F},
        {5, 5, std::string(72, ' '), 0x1F}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const PanelCase& c = cases[i];
    SCOPED_TRACE(c.name);
    TestMachine machine;
    // The first file has every field of the panel filled, so that what a
    // case leaves out shows if it is not cleared.
    WriteChangedList(machine, {Entry("C:\\FIRST.COM", 1, 1234567, 0xAAAA, 0xBBBB), c.entry});
    BrowserRun browse(machine, "Down");
    ASSERT_FALSE(browse.returned());
    TestRun& run = browse.run();
    // The counter confirms that Down reached the second entry, so the texts below belong to the
    // case and not to the filler.
    EXPECT_EQ(ScreenBytes(run, 16, 5, 9), " [02/02] ");
    for (const ExpectedText& e : c.shown) {
      EXPECT_EQ(ScreenBytes(run, e.row, e.column, static_cast<int>(e.text.size())), e.text) << "row " << e.row;
      EXPECT_EQ(run.Attr(e.row, e.column), e.attribute) << "row " << e.row << " column " << e.column;
    }
  }
}

TEST(ChangedFileBrowser, ShouldCountWithTwoDigitsCentredInNineColumns) {
  struct Case {
    int items;
    std::string keys;
    std::string counter;
  };
  // The counter fills nine columns: seven characters get a blank on both sides, eight as in
  // "[07/120] " get theirs on the right, and nine fit exactly.
  const std::vector<Case> cases = {
      {12, "Down Down Down Down Down Down", " [07/12] "},
      {120, "Down Down Down Down Down Down", "[07/120] "},
      {9, "", " [01/09] "},
      {10, "End", " [10/10] "},
      {120, "End", "[120/120]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    TestMachine machine;
    std::vector<files::ChangedFileEntry> entries;
    for (int i = 1; i <= c.items; ++i) entries.push_back(Entry("C:\\F" + std::to_string(i) + ".COM", i, i + 1, 0, 1));
    WriteChangedList(machine, entries);
    BrowserRun browse(machine, c.keys);
    EXPECT_EQ(ScreenBytes(browse.run(), 16, 5, 9), c.counter);
    EXPECT_EQ(browse.run().Attr(16, 5), 0x4F);
    EXPECT_EQ(browse.browser().ItemCount(), c.items);
  }
  // The function is also called directly, without a screen, and must give the same strings as the
  // panel.
  EXPECT_EQ(control::PanelCounter(7, 12), " [07/12] ");
  EXPECT_EQ(control::PanelCounter(7, 120), "[07/120] ");
}

TEST(ChangedFileBrowser, ShouldDoNothingOnInsAndDelAndRingTheBellOnOtherCommands) {
  TestMachine machine;
  WriteChangedList(machine,
                   {Entry("C:\\A.COM", 1, 2, 0, 1), Entry("C:\\B.COM", 1, 2, 0, 1), Entry("C:\\C.COM", 1, 2, 0, 1)});
  {
    // Each run has its own block, so its list is closed before the next one opens the list of the
    // same machine.
    BrowserRun browse(machine, "Down Ins Del");
    EXPECT_FALSE(browse.returned()) << "the list comes back after each";
    EXPECT_TRUE(browse.run().pc().Tones().empty());
    EXPECT_EQ(browse.browser().Current(), 2);
    // Row 18 holds the second item, so Ins and Del have neither moved the highlight nor changed
    // its colour.
    EXPECT_EQ(browse.run().Attr(18, 4), 0x70) << "the same item highlighted";
    EXPECT_EQ(ScreenBytes(browse.run(), 16, 5, 9), " [02/03] ");
  }
  {
    // The bell must not end the browser either: it waits for the next key with the second item
    // still current.
    BrowserRun browse(machine, "Down F1");
    EXPECT_FALSE(browse.returned());
    EXPECT_EQ(browse.run().pc().Tones().size(), 1u) << "one bell";
    EXPECT_EQ(browse.browser().Current(), 2);
  }
  {
    BrowserRun browse(machine, "Down Enter");
    EXPECT_TRUE(browse.returned()) << "select ends the browser";
  }
}

}  // namespace
}  // namespace zv::testing
