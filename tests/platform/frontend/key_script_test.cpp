/*
 * Checks the parser that turns a key script, a text of words, into input events. One table pairs
 * good scripts with the events they must give, and both sides are turned into text before they are
 * compared. A second table pairs bad scripts with the place and word the error must name. A last
 * test goes up to the limit on resets and one past it.
 */
#include "platform/frontend/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv::frontend {
namespace {

using pc::InputEvent;

// Sets no kind, so it counts on a fresh event being a key. The high byte of the code is the BIOS
// scan code and the low byte the character: 1C0Dh is Enter, scan code 1Ch with 0Dh.
InputEvent Key(uint16_t code) {
  InputEvent e;
  e.key = code;
  return e;
}
InputEvent Wait(uint32_t ms) {
  InputEvent e;
  e.kind = InputEvent::Kind::Wait;
  e.wait_ms = ms;
  return e;
}
InputEvent Reset() {
  InputEvent e;
  e.kind = InputEvent::Kind::Reset;
  return e;
}
// Columns and rows stay as the script writes them, counted from 1. Button 1 stands for click and 2
// for rclick.
InputEvent Mouse(uint8_t buttons, uint8_t column, uint8_t row) {
  InputEvent e;
  e.kind = InputEvent::Kind::Mouse;
  e.buttons = buttons;
  e.column = column;
  e.row = row;
  return e;
}

// Puts into the text only the fields that matter for the event's kind, so the comparison passes
// over the others, and a failure reads as words.
std::string Describe(const InputEvent& e) {
  char text[64];
  switch (e.kind) {
    case InputEvent::Kind::Key: std::snprintf(text, sizeof text, "key %04X", e.key); break;
    case InputEvent::Kind::Wait: std::snprintf(text, sizeof text, "wait %u", e.wait_ms); break;
    case InputEvent::Kind::Mouse:
      std::snprintf(text, sizeof text, "mouse %u at %u,%u", e.buttons, e.column, e.row);
      break;
    case InputEvent::Kind::Reset: std::snprintf(text, sizeof text, "reset"); break;
  }
  return text;
}

std::vector<std::string> Describe(const std::vector<InputEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(Describe(e));
  return out;
}

struct GoodScript {
  const char* script;
  std::vector<InputEvent> events;
};

// Test names show the script itself rather than the struct's bytes, on one
// line and in ASCII, so that CTest can list them.
std::string Printable(const char* script) {
  std::string text;
  for (const char* c = script; *c != '\0'; ++c) {
    // Through unsigned char, since a plain char may be negative and would then print as FFFFFFD0
    // and not D0. The two UTF-8 bytes of a Cyrillic letter come out as \xD0\xB4.
    const auto byte = static_cast<unsigned char>(*c);
    if (byte >= 0x20 && byte < 0x7F) {
      text += *c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  return text;
}

void PrintTo(const GoodScript& good, std::ostream* out) { *out << Printable(good.script); }

class KeyScriptWords : public testing::TestWithParam<GoodScript> {};

// Comparing the lists of descriptions also catches an event too many or too few.
TEST_P(KeyScriptWords, ShouldTurnWordsIntoBiosEvents) {
  EXPECT_EQ(Describe(ParseKeyScript(GetParam().script)), Describe(GetParam().events)) << GetParam().script;
}

// Names of keys are taken in any case, but a single character keeps its own: y and Y share scan
// code 15h and differ in the low byte. Inside quotes a blank, a # and an escaped quote or
// backslash are typed as characters; outside, # drops the rest of the line. A Cyrillic letter has
// no scan code, so only its code page 866 byte remains, 00A4h.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyScriptWords,
    testing::Values(
        GoodScript{"Enter Esc Tab Space", {Key(0x1C0D), Key(0x011B), Key(0x0F09), Key(0x3920)}},
        GoodScript{"Up Down Left Right", {Key(0x4800), Key(0x5000), Key(0x4B00), Key(0x4D00)}},
        GoodScript{"Home End PgUp PgDn Ins Del",
                   {Key(0x4700), Key(0x4F00), Key(0x4900), Key(0x5100), Key(0x5200), Key(0x5300)}},
        GoodScript{"F1 F2 F9 F10", {Key(0x3B00), Key(0x3C00), Key(0x4300), Key(0x4400)}},
        GoodScript{"Alt-A Alt-X Alt-Z alt-x", {Key(0x1E00), Key(0x2D00), Key(0x2C00), Key(0x2D00)}},
        GoodScript{"y Y I i", {Key(0x1579), Key(0x1559), Key(0x1749), Key(0x1769)}},
        GoodScript{"0 1 9 - = / \\ ; ' ` , . [ ]",
                   {Key(0x0B30), Key(0x0231), Key(0x0A39), Key(0x0C2D), Key(0x0D3D), Key(0x352F), Key(0x2B5C),
                    Key(0x273B), Key(0x2827), Key(0x2960), Key(0x332C), Key(0x342E), Key(0x1A5B), Key(0x1B5D)}},
        GoodScript{"! @ ? : _ + { } | ~ < > *",
                   {Key(0x0221), Key(0x0340), Key(0x353F), Key(0x273A), Key(0x0C5F), Key(0x0D2B), Key(0x1A7B),
                    Key(0x1B7D), Key(0x2B7C), Key(0x297E), Key(0x333C), Key(0x343E), Key(0x092A)}},
        GoodScript{"enter ESC pgdn", {Key(0x1C0D), Key(0x011B), Key(0x5100)}},
        GoodScript{"\"Ab 1\"", {Key(0x1E41), Key(0x3062), Key(0x3920), Key(0x0231)}},
        GoodScript{R"("say \"hi\" \\")",
                   {Key(0x1F73), Key(0x1E61), Key(0x1579), Key(0x3920), Key(0x2822), Key(0x2368), Key(0x1769),
                    Key(0x2822), Key(0x3920), Key(0x2B5C)}},
        GoodScript{"\"\"", {}},
        GoodScript{"\"#\" # the rest is a comment Enter\nEsc", {Key(0x0423), Key(0x011B)}},
        GoodScript{"д", {Key(0x00A4)}},
        GoodScript{"wait:0 wait:1500", {Wait(0), Wait(1500)}},
        GoodScript{"click:1,1 rclick:80,25 click:40,12", {Mouse(1, 1, 1), Mouse(2, 80, 25), Mouse(1, 40, 12)}},
        GoodScript{"Enter reset RESET r", {Key(0x1C0D), Reset(), Reset(), Key(0x1372)}},
        GoodScript{"  \t\n\r\n  Enter\n\n", {Key(0x1C0D)}}));

// What the error must report. Line and column count from 1, and the word is the part of the script
// the parser complains about.
struct BadScript {
  const char* script;
  size_t line;
  size_t column;
  const char* word;
};

void PrintTo(const BadScript& bad, std::ostream* out) { *out << Printable(bad.script); }

class KeyScriptErrors : public testing::TestWithParam<BadScript> {};

TEST_P(KeyScriptErrors, ShouldNameTheBadWordAndWhereItStands) {
  const auto& bad = GetParam();
  try {
    ParseKeyScript(bad.script);
    // Reached only when the parser throws nothing. An exception of another type passes the handler
    // below and fails the test as well.
    FAIL() << "accepted " << bad.script;
  } catch (const KeyScriptError& error) {
    EXPECT_EQ(error.line(), bad.line) << bad.script;
    EXPECT_EQ(error.column(), bad.column) << bad.script;
    EXPECT_EQ(error.word(), bad.word) << bad.script;
    const std::string what = error.what();
    EXPECT_NE(what.find(std::string("\"") + bad.word + "\""), std::string::npos) << what;
    EXPECT_NE(what.find("line " + std::to_string(bad.line) + ", column " + std::to_string(bad.column)),
              std::string::npos)
        << what;
  }
}

// In the second script the bad word follows two blanks, Tab and one more blank, so it stands in
// column 7. The click rows lie just outside columns 1 to 80 and rows 1 to 25, and the long wait
// does not fit 32 bits. An open quote is reported from its quote mark up to the end of its line,
// and an unknown escape up to and including that escape.
INSTANTIATE_TEST_SUITE_P(Table, KeyScriptErrors,
                         testing::Values(BadScript{"Entr", 1, 1, "Entr"},
                                         BadScript{"Enter Esc\n  Tab Bogus", 2, 7, "Bogus"},
                                         BadScript{"F0", 1, 1, "F0"}, BadScript{"F11", 1, 1, "F11"},
                                         BadScript{"Alt-1", 1, 1, "Alt-1"}, BadScript{"Alt-AB", 1, 1, "Alt-AB"},
                                         BadScript{"resets", 1, 1, "resets"},
                                         BadScript{"wait:", 1, 1, "wait:"},
                                         BadScript{"wait:-5", 1, 1, "wait:-5"},
                                         BadScript{"wait:99999999999", 1, 1, "wait:99999999999"},
                                         BadScript{"click:0,1", 1, 1, "click:0,1"},
                                         BadScript{"click:81,1", 1, 1, "click:81,1"},
                                         BadScript{"rclick:1,26", 1, 1, "rclick:1,26"},
                                         BadScript{"click:5", 1, 1, "click:5"},
                                         BadScript{"click:5,6,7", 1, 1, "click:5,6,7"},
                                         BadScript{"Esc \"open", 1, 5, "\"open"},
                                         BadScript{"\"a\nb\"", 1, 1, "\"a"},
                                         BadScript{"\"a\\nb\"", 1, 1, "\"a\\n"},
                                         BadScript{"\"ab\"cd", 1, 1, "\"ab\"cd"},
                                         BadScript{"€", 1, 1, "€"}));

// A script that resets without end would boot the machine for hours.
TEST(KeyScriptResets, ShouldTakeTheMostAScriptMayHoldAndRefuseOneMore) {
  std::string script;
  // Each turn adds one line with two events, hence twice the limit in the size check. The extra
  // reset then stands alone on the line after, at column 1.
  for (size_t i = 0; i < MaxScriptResets; ++i) script += "Enter reset\n";
  EXPECT_EQ(ParseKeyScript(script).size(), 2 * MaxScriptResets);
  script += "reset";
  try {
    ParseKeyScript(script);
    FAIL() << "took " << MaxScriptResets + 1 << " resets";
  } catch (const KeyScriptError& error) {
    EXPECT_EQ(error.line(), MaxScriptResets + 1);
    EXPECT_EQ(error.column(), 1u);
    // The number is spelled out here, while the other checks follow MaxScriptResets, so a new
    // limit needs this text changed too.
    EXPECT_NE(std::string(error.what()).find("100 times at most"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace zv::frontend
