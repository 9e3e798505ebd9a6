/*
 * Drives a console that takes its input from a parsed key script and records its tones, and a
 * wrapper that dumps screens to files while handing them on to another console. The first is asked
 * for input until its script runs out. The second is shown one page for five reasons in turn, and
 * the files left in a temporary folder tell which shows were dumped.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/frontend/dumping_console.h"
#include "platform/frontend/headless_console.h"
#include "platform/frontend/key_script.h"
#include "platform/frontend/screen_fixture.h"

namespace zv::frontend {
namespace {

using pc::ShowReason;

TEST(HeadlessConsole, ShouldHandOutTheScriptInOrderThenReportItUsedUp) {
  HeadlessConsole console(ParseKeyScript("Enter wait:10 click:3,4"));
  EXPECT_FALSE(console.Interactive());
  EXPECT_FALSE(console.Exhausted());
  EXPECT_EQ(console.NextInput(1000)->key, 0x1C0D);
  EXPECT_EQ(console.NextInput(0)->wait_ms, 10u);
  auto click = console.NextInput(0);
  ASSERT_TRUE(click.has_value());
  EXPECT_EQ(click->kind, pc::InputEvent::Kind::Mouse);
  // Used up as soon as the last event is handed out, not only after a further call has returned
  // nothing.
  EXPECT_TRUE(console.Exhausted());
  EXPECT_EQ(console.NextInput(1000), std::nullopt);
  EXPECT_TRUE(console.Exhausted());
}

TEST(HeadlessConsole, ShouldStartUsedUpWithoutAScript) {
  HeadlessConsole console;
  EXPECT_TRUE(console.Exhausted());
  EXPECT_EQ(console.NextInput(0), std::nullopt);
}

TEST(HeadlessConsole, ShouldRecordTonesInOrder) {
  HeadlessConsole console;
  console.Tone(880);
  console.Tone(0);
  console.Tone(440);
  EXPECT_EQ(console.tones(), (std::vector<uint32_t>{880, 0, 440}));
}

// Ignores the picture and keeps the reasons, which is enough to tell that a show was passed on.
class CountingConsole : public HeadlessConsole {
 public:
  void Show(const pc::ScreenView&, ShowReason reason) override { reasons.push_back(reason); }
  std::vector<ShowReason> reasons;
};

TEST(DumpingConsole, ShouldDumpOnlyBlockingAndFinalShowsAndPassEveryShowOn) {
  const auto folder = std::filesystem::temp_directory_path() / ("zv-dumping-" + std::to_string(getpid()));
  // Numbered files left by an earlier run under the same process id would upset the checks below.
  std::filesystem::remove_all(folder);
  CountingConsole inner;
  ScreenDumper dumper(folder);
  DumpingConsole console(inner, dumper);
  const testing_support::TextPage page;

  for (auto reason : {ShowReason::Working, ShowReason::Blocking, ShowReason::Working, ShowReason::Blocking,
                      ShowReason::Final}) {
    console.Show(page.View(), reason);
  }

  EXPECT_EQ(inner.reasons.size(), 5u);
  EXPECT_TRUE(std::filesystem::exists(folder / "0001.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "0002.attr"));
  // Two blocking shows use up 0001 and 0002. A third number would mean that a working show was
  // dumped or the final one numbered.
  EXPECT_FALSE(std::filesystem::exists(folder / "0003.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "final.txt"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zv::frontend
