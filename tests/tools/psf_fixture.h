// Small console fonts made by the tests, and a way to run zv_make_font on
// them as the build does.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/charset/pc_glyphs.h"

namespace zv::tools_test {

using Rows = std::array<uint8_t, 16>;

struct TestGlyph {
  Rows rows{};
  std::u32string characters{};
  // Written after the sequence mark: a multi-character sequence that no
  // code page byte can be.
  std::u32string sequence{};
};

enum class Format { Psf1, Psf1With512, Psf2 };

// Rows that no other pattern number and no real glyph share.
Rows Pattern(int number);
// A glyph drawing every character of code page 866 (or of the code page
// `glyphs` reads) but those in `except`; put last, it fills in whatever
// the glyphs before it do not draw.
TestGlyph Filler(const std::u32string& except, const charset::GlyphTable* glyphs = nullptr);

std::string MakePsf(Format format, const std::vector<TestGlyph>& glyphs);
std::string Gzip(const std::string& bytes);

Rows GlyphAt(const std::string& font, uint8_t code);

struct ToolOutcome {
  int exit_code = -1;
  std::string err;
};

// Runs the built zv_make_font with `args`.
ToolOutcome RunMakeFont(const std::vector<std::string>& args, const std::filesystem::path& scratch);

}  // namespace zv::tools_test
