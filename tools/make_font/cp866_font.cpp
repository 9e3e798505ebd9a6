#include "make_font/cp866_font.h"

#include <algorithm>
#include <iterator>

#include "make_font/font_error.h"
#include "make_font/substitutes.h"
#include "platform/frontend/cp866.h"

namespace zv::make_font {
namespace {

// The usual mark for a missing glyph: it shows that something is there
// without pretending to be a letter.
constexpr Glyph EmptyBox = {0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42,
                            0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00};
constexpr Glyph Blank = {};

// 00h, 20h and FFh must stay blank whatever the font lacks: 00h fills every
// untouched cell of the screen.
bool IsBlank(char32_t c) { return c == U' ' || c == U'\u00A0'; }

const Glyph* StandInFor(const PsfFont& source, char32_t c) {
  for (const char32_t instead : SubstitutesFor(c)) {
    if (const Glyph* glyph = source.Find(instead)) return glyph;
  }
  return IsBlank(c) ? &Blank : nullptr;
}

}  // namespace

Cp866Font BuildCp866Font(const PsfFont& source, const std::string& name) {
  Cp866Font font;
  font.bytes.reserve(FontFileBytes);
  for (size_t byte = 0; byte < CodePageSize; ++byte) {
    const char32_t c = frontend::Cp866ToUnicode(static_cast<uint8_t>(byte));
    const Glyph* glyph = source.Find(c);
    if (glyph == nullptr) {
      glyph = StandInFor(source, c);
      if (glyph != nullptr) {
        font.substituted.push_back(static_cast<uint8_t>(byte));
      } else {
        glyph = &EmptyBox;
        font.boxed.push_back(static_cast<uint8_t>(byte));
      }
    }
    std::transform(glyph->begin(), glyph->end(), std::back_inserter(font.bytes),
                   [](uint8_t row) { return static_cast<char>(row); });
  }
  const size_t missing = font.substituted.size() + font.boxed.size();
  if (missing > MostMissingCharacters) {
    throw FontError(name + ": it lacks " + std::to_string(missing) + " of the " + std::to_string(CodePageSize) +
                    " characters of code page 866; choose a font with Cyrillic and box drawing");
  }
  return font;
}

}  // namespace zv::make_font
