/*
 * Turns the text of a key script into the input events a headless run plays back. A single-use
 * parser walks the text once from front to back: it skips blanks and comments, notes where a word
 * starts, then reads either a quoted text or a plain word and appends its events in script order.
 * The first word it cannot use ends the parse with an exception carrying that word's line and
 * column, so a caller gets the whole list or none of it.
 */
#include "platform/frontend/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <utility>

#include "platform/charset/utf8.h"
#include "platform/frontend/bios_keys.h"

namespace zv::frontend {
namespace {

using pc::InputEvent;
using pc::KeyEvent;

struct NamedKey {
  std::string_view name;
  uint16_t key;
};

constexpr std::array<NamedKey, 16> NamedKeys = {{
    {"Enter", KeyEnter}, {"Esc", KeyEsc},   {"Tab", KeyTab},   {"Space", KeySpace},
    {"Up", KeyUp},       {"Down", KeyDown}, {"Left", KeyLeft}, {"Right", KeyRight},
    {"Home", KeyHome},   {"End", KeyEnd},   {"PgUp", KeyPgUp}, {"PgDn", KeyPgDn},
    {"Ins", KeyIns},     {"Del", KeyDel},   {"Backspace", KeyBackspace}, {"Shift-Tab", KeyShiftTab},
}};

// Key names are matched without regard to case (enter, ENTER); single
// characters never reach here, so `y` and `Y` stay different keys.
bool SameName(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a holds.
  // The casts keep bytes above 0x7F from reaching tolower as negative values, which it does not
  // accept.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool StartsWithName(std::string_view word, std::string_view prefix) {
  return word.size() >= prefix.size() && SameName(word.substr(0, prefix.size()), prefix);
}

// All of `digits` must be one decimal number from low to high, both included: "007" gives 7, while
// "12x", "-1", an empty view and a value too large for 32 bits give nothing.
std::optional<uint32_t> Number(std::string_view digits, uint32_t low, uint32_t high) {
  uint32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

class Parser {
 public:
  explicit Parser(std::string_view script) : script_(script) {}

  std::vector<InputEvent> Run() {
    while (SkipBlanksAndComments()) {
      // Noted before pos_ moves, so an error found at the end of a word still points to its start.
      word_line_ = line_;
      word_column_ = Column();
      if (script_[pos_] == '"') {
        QuotedText();
      } else {
        const size_t start = pos_;
        while (pos_ < script_.size() && !IsBlank(script_[pos_])) ++pos_;
        Word(script_.substr(start, pos_ - start));
      }
    }
    return std::move(events_);
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  size_t Column() const { return pos_ - line_start_ + 1; }

  // False at the end of the script.
  bool SkipBlanksAndComments() {
    // A `#` starts a comment only where a word could start, so `a#b` is one word. The comment loop
    // stops on the newline and leaves it to the branch that counts lines.
    while (pos_ < script_.size()) {
      const char c = script_[pos_];
      if (c == '\n') {
        ++pos_;
        ++line_;
        line_start_ = pos_;
      } else if (IsBlank(c)) {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < script_.size() && script_[pos_] != '\n') ++pos_;
      } else {
        return true;
      }
    }
    return false;
  }

  [[noreturn]] void Fail(std::string_view word, const std::string& problem) const {
    throw KeyScriptError(word_line_, word_column_, std::string(word), problem);
  }

  void AddCharacter(char32_t c, std::string_view word) {
    auto key = KeyForCharacter(c);
    // Control characters are refused even if they have a key. Tab is the exception, and it can
    // only come from a quoted text, since a tab ends a plain word.
    if (!key || (c < 0x20 && c != U'\t')) Fail(word, "no key types this character");
    events_.push_back(KeyEvent(*key));
  }

  void QuotedText() {
    const size_t start = pos_++;
    // Held back until the closing quote is found, so that a character no key types is reported
    // with the whole text as its word.
    std::vector<char32_t> characters;
    while (true) {
      if (pos_ >= script_.size() || script_[pos_] == '\n') {
        Fail(script_.substr(start, pos_ - start), "the text has no closing quote");
      }
      if (script_[pos_] == '"') break;
      if (script_[pos_] == '\\') {
        // At the end of the script '\0' takes the place of the missing character and fails the
        // test below.
        const char escaped = pos_ + 1 < script_.size() ? script_[pos_ + 1] : '\0';
        if (escaped != '"' && escaped != '\\') {
          Fail(script_.substr(start, pos_ + 2 - start), "only \\\" and \\\\ may follow a backslash in text");
        }
        characters.push_back(static_cast<char32_t>(escaped));
        pos_ += 2;
        continue;
      }
      auto c = charset::NextUtf8(script_, pos_);
      if (!c) Fail(script_.substr(start, pos_ + 1 - start), "the text is not valid UTF-8");
      characters.push_back(*c);
    }
    ++pos_;
    const std::string_view word = script_.substr(start, pos_ - start);
    // `"ab"c` is refused as a whole, not split into a text and a key; the error quotes everything
    // up to the next blank.
    if (pos_ < script_.size() && !IsBlank(script_[pos_])) {
      size_t end = pos_;
      while (end < script_.size() && !IsBlank(script_[end])) ++end;
      Fail(script_.substr(start, end - start), "a blank must follow the closing quote");
    }
    for (char32_t c : characters) AddCharacter(c, word);
  }

  void Word(std::string_view word) {
    size_t at = 0;
    // Tried before the names, so `F` alone types a letter and `F1` is a function key. A character
    // of several UTF-8 bytes counts as single too.
    auto single = charset::NextUtf8(word, at);
    if (single && at == word.size()) {
      AddCharacter(*single, word);
      return;
    }
    for (const auto& named : NamedKeys) {
      if (SameName(word, named.name)) {
        events_.push_back(KeyEvent(named.key));
        return;
      }
    }
    if (StartsWithName(word, "Alt-")) {
      auto key = word.size() == 5 ? AltKeyForLetter(static_cast<unsigned char>(word[4])) : std::nullopt;
      if (!key) Fail(word, "Alt- takes one letter A-Z");
      events_.push_back(KeyEvent(*key));
      return;
    }
    // A number out of range is no error yet: `F11` falls through the tests below and ends as "not
    // a key word".
    if (word.size() >= 2 && (word[0] == 'F' || word[0] == 'f')) {
      if (auto n = Number(word.substr(1), 1, 10)) {
        events_.push_back(KeyEvent(FunctionKey(static_cast<int>(*n))));
        return;
      }
    }
    if (SameName(word, "reset")) {
      // Counted before the comparison, so the 100th reset is accepted and the 101st refused.
      if (++resets_ > MaxScriptResets) {
        Fail(word, "a script may reset the machine " + std::to_string(MaxScriptResets) + " times at most");
      }
      InputEvent event;
      event.kind = InputEvent::Kind::Reset;
      events_.push_back(event);
      return;
    }
    if (StartsWithName(word, "wait:")) {
      auto ms = Number(word.substr(5), 0, 86'400'000);
      if (!ms) Fail(word, "wait: takes milliseconds, 0 to 86400000");
      InputEvent event;
      event.kind = InputEvent::Kind::Wait;
      event.wait_ms = *ms;
      events_.push_back(event);
      return;
    }
    if (StartsWithName(word, "click:")) return Click(word, word.substr(6), 1);
    if (StartsWithName(word, "rclick:")) return Click(word, word.substr(7), 2);
    Fail(word, "not a key word");
  }

  void Click(std::string_view word, std::string_view position, uint8_t buttons) {
    const size_t comma = position.find(',');
    auto column = Number(position.substr(0, comma), 1, 80);
    // Without a comma, comma + 1 would wrap round to 0 and `click:5` would read its column again
    // as the row, hence the test for npos first.
    auto row = comma == std::string_view::npos ? std::nullopt : Number(position.substr(comma + 1), 1, 25);
    if (!column || !row) Fail(word, "a click takes COLUMN,ROW with columns 1-80 and rows 1-25");
    InputEvent event;
    event.kind = InputEvent::Kind::Mouse;
    event.buttons = buttons;
    event.column = static_cast<uint8_t>(*column);
    event.row = static_cast<uint8_t>(*row);
    events_.push_back(event);
  }

  std::string_view script_;
  size_t pos_ = 0;
  size_t line_ = 1;
  size_t line_start_ = 0;
  size_t word_line_ = 1;
  size_t word_column_ = 1;
  size_t resets_ = 0;
  std::vector<InputEvent> events_;
};

}  // namespace

KeyScriptError::KeyScriptError(size_t line, size_t column, const std::string& word, const std::string& problem)
    : std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(column) + ": \"" + word +
                         "\": " + problem),
      line_(line),
      column_(column),
      word_(word) {}

std::vector<InputEvent> ParseKeyScript(std::string_view script) { return Parser(script).Run(); }

}  // namespace zv::frontend
