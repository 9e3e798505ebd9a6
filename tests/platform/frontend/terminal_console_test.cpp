// The terminal console on a pseudo-terminal: the test plays the terminal,
// typing the bytes an xterm sends and reading back the events the program
// would get.
#include "platform/frontend/terminal_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/frontend/screen_fixture.h"

namespace zv::frontend {
namespace {

using pc::InputEvent;

class PseudoTerminal {
 public:
  explicit PseudoTerminal(unsigned short rows = 30, unsigned short columns = 100) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    in_ = fdopen(dup(slave_), "r");
    out_ = fdopen(dup(slave_), "w");
    // Whatever ncurses draws must be read away, or a full pseudo-terminal
    // buffer would stop the console in the middle of a refresh.
    drain_ = std::thread([this] {
      char buffer[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
          const ssize_t n = read(master_, buffer, sizeof buffer);
          if (n > 0) drawn_ += std::string(buffer, static_cast<size_t>(n));
        }
      }
    });
  }
  ~PseudoTerminal() {
    stop_ = true;
    drain_.join();
    std::fclose(in_);
    std::fclose(out_);
    close(slave_);
    close(master_);
  }

  void Type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  FILE* in() const { return in_; }
  FILE* out() const { return out_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  std::atomic<bool> stop_{false};
  std::string drawn_;
  std::thread drain_;
};

std::string Describe(const std::optional<InputEvent>& e) {
  if (!e) return "nothing";
  char text[64];
  if (e->kind == InputEvent::Kind::Mouse) {
    std::snprintf(text, sizeof text, "mouse %u at %u,%u", e->buttons, e->column, e->row);
  } else {
    std::snprintf(text, sizeof text, "key %04X", e->key);
  }
  return text;
}

class TerminalConsoleOnPty : public testing::Test {
 protected:
  void SetUp() override {
    console_ = std::make_unique<TerminalConsole>(guard_, pty_.in(), pty_.out(), "xterm");
    const testing_support::TextPage page;
    console_->Show(page.View(), pc::ShowReason::Blocking);
  }
  void TearDown() override { console_.reset(); }

  // Every event the bytes make, as the program would take them.
  std::vector<std::string> EventsFor(const std::string& bytes) {
    pty_.Type(bytes);
    std::vector<std::string> events;
    // The first read may wait for the bytes to arrive; once one event is
    // there the rest of the burst follows at once.
    for (auto e = console_->NextInput(2000); e; e = console_->NextInput(200)) events.push_back(Describe(e));
    return events;
  }

  InterruptGuard guard_;
  PseudoTerminal pty_;
  std::unique_ptr<TerminalConsole> console_;
};

TEST_F(TerminalConsoleOnPty, ShouldTurnWhatTheTerminalSendsIntoBiosKeys) {
  const struct {
    std::string bytes;
    std::vector<std::string> events;
  } table[] = {
      {"y", {"key 1579"}},
      {"I\r\t", {"key 1749", "key 1C0D", "key 0F09"}},
      {"\x7f", {"key 0E08"}},
      {"\x1bOA\x1bOP\x1b[3~", {"key 4800", "key 3B00", "key 5300"}},
      {"\x1bx", {"key 2D00"}},
      {"\x1b", {"key 011B"}},
      {"\x1b" "1", {"key 011B", "key 0231"}},
      {"\xD0\x94", {"key 0084"}},  // Д in UTF-8: code page 866 byte 84h
  };
  for (const auto& row : table) EXPECT_EQ(EventsFor(row.bytes), row.events) << testing::PrintToString(row.bytes);
}

// The page sits in the middle of the 100 x 30 terminal, 10 columns and 2
// rows in; clicks are reported on the page's own 1-based grid. Each row
// ends in a z, so that a click rightly dropped still leaves an event to
// wait for.
TEST_F(TerminalConsoleOnPty, ShouldReportClicksOnThePagesGridAndIgnoreOnesBesideIt) {
  const struct {
    std::string bytes;
    std::vector<std::string> events;
  } table[] = {
      {"\x1b[<0;11;3M\x1b[<0;11;3mz", {"mouse 1 at 1,1", "key 2C7A"}},
      {"\x1b[<2;90;27M\x1b[<2;90;27mz", {"mouse 2 at 80,25", "key 2C7A"}},
      {"\x1b[<0;5;5M\x1b[<0;5;5mz", {"key 2C7A"}},
      {"\x1b[<0;91;10M\x1b[<0;91;10mz", {"key 2C7A"}},
  };
  for (const auto& row : table) EXPECT_EQ(EventsFor(row.bytes), row.events) << testing::PrintToString(row.bytes);
}

TEST_F(TerminalConsoleOnPty, ShouldReturnNothingWhenNoKeyComesInTime) {
  EXPECT_EQ(console_->NextInput(0), std::nullopt);
  EXPECT_EQ(console_->NextInput(30), std::nullopt);
  EXPECT_TRUE(console_->Interactive());
  EXPECT_FALSE(console_->Exhausted());
}

TEST(TerminalConsoleTypes, ShouldRefuseATerminalThatCannotPlaceTheCursor) {
  InterruptGuard guard;
  PseudoTerminal pty;
  try {
    TerminalConsole console(guard, pty.in(), pty.out(), "dumb");
    ADD_FAILURE() << "a dumb terminal was taken";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("\"dumb\" cannot place the cursor"), std::string::npos) << error.what();
  }
  EXPECT_NO_THROW(TerminalConsole(guard, pty.in(), pty.out(), "vt100")) << "no colours, but cursor addressing";
}

// xterm's and GNOME Terminal's default size: the page is shown without a
// wait for room, and the launcher learns whether row 25 held anything.
TEST(TerminalConsoleTypes, ShouldShowAPageOnAnEightyByTwentyFourTerminal) {
  InterruptGuard guard;
  PseudoTerminal pty(24, 80);
  TerminalConsole console(guard, pty.in(), pty.out(), "xterm");
  testing_support::TextPage page;
  page.Put(23, 0, " Esc - exit", 0x1F);
  console.Show(page.View(), pc::ShowReason::Blocking);
  EXPECT_FALSE(console.HidRowWithText());
  page.Put(24, 7, "Active Int13h", 0x1F);
  console.Show(page.View(), pc::ShowReason::Blocking);
  EXPECT_TRUE(console.HidRowWithText());
}

}  // namespace
}  // namespace zv::frontend
