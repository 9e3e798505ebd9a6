/*
 * Turns a parsed console font into the bytes of a font file for one code page. For each of the 256
 * byte values the page's table gives a Unicode character, and the source's glyph for it is
 * appended. Failing that, a substitute, a blank or an empty box is drawn, and the byte is noted in
 * one of two lists. The length of both lists together decides at the end whether the font is
 * refused.
 */
#include "make_font/code_page_font.h"

#include <algorithm>
#include <iterator>

#include "make_font/font_error.h"
#include "make_font/substitutes.h"
#include "platform/charset/cp437.h"
#include "platform/charset/cp866.h"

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

// The first substitute the source has wins. A blank returned here counts as substituted, not
// boxed; null tells the caller to draw the box.
const Glyph* StandInFor(const PsfFont& source, char32_t c) {
  for (const char32_t instead : SubstitutesFor(c)) {
    if (const Glyph* glyph = source.Find(instead)) return glyph;
  }
  return IsBlank(c) ? &Blank : nullptr;
}

}  // namespace

const CodePage Cp866 = {866, &charset::Cp866Glyphs, "Cyrillic and box drawing"};
const CodePage Cp437 = {437, &charset::Cp437Glyphs, "the IBM PC's accented letters, Greek and box drawing"};

CodePageFont BuildCodePageFont(const PsfFont& source, const CodePage& page, const std::string& name) {
  CodePageFont font;
  // Only the address is kept, so the page must outlive the result.
  font.page = &page;
  font.bytes.reserve(FontFileBytes);
  for (size_t byte = 0; byte < CodePageSize; ++byte) {
    const char32_t c = (*page.glyphs)[byte];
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
  // The limit is 256 / 4, so 64 missing characters still pass and 65 are refused.
  if (missing > MostMissingCharacters) {
    throw FontError(name + ": it lacks " + std::to_string(missing) + " of the " + std::to_string(CodePageSize) +
                    " characters of code page " + std::to_string(page.number) + "; choose a font with " +
                    std::string(page.needs));
  }
  return font;
}

}  // namespace zv::make_font
