/*
 * Builds PSF console fonts in memory, compresses them, runs the real zv_make_font on them through
 * the shell and reads glyphs back out of its output. MakePsf writes a header, then all glyph rows,
 * then one Unicode table entry per glyph; the two are matched by position alone, so both loops
 * must go through the same list in the same order.
 */
#include "tools/psf_fixture.h"

#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

#include "launcher/launcher_fixture.h"
#include "platform/charset/cp866.h"
#include "platform/charset/utf8.h"

namespace zv::tools_test {
namespace {

// Writes the low byte first whatever the host's byte order: 1234h becomes 34h 12h.
void PutLe16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}

void PutLe32(std::string& out, uint32_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, value >> 16);
}

// Ж (U+0416) becomes D0h 96h in PSF2 and 16h 04h in PSF1, which has room only for characters up to
// U+FFFF.
void PutCharacter(std::string& out, Format format, char32_t c) {
  if (format == Format::Psf2) {
    charset::AppendUtf8(out, c);
  } else {
    PutLe16(out, static_cast<uint32_t>(c));
  }
}

// A quote inside the text closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

Rows Pattern(int number) {
  Rows rows{};
  // The sum wraps at 256: Pattern(1) starts 18, 21, 24, and Pattern(99) starts at 1684 mod 256 =
  // 148.
  for (size_t row = 0; row < rows.size(); ++row) rows[row] = static_cast<uint8_t>(number * 17 + row * 3 + 1);
  return rows;
}

TestGlyph Filler(const std::u32string& except, const charset::GlyphTable* glyphs) {
  if (glyphs == nullptr) glyphs = &charset::Cp866Glyphs;
  TestGlyph filler{Pattern(99), U"", U""};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char32_t c = (*glyphs)[byte];
    if (except.find(c) == std::u32string::npos) filler.characters += c;
  }
  return filler;
}

std::string MakePsf(Format format, const std::vector<TestGlyph>& given) {
  std::vector<TestGlyph> glyphs = given;
  std::string font;
  if (format == Format::Psf2) {
    font += "\x72\xb5\x4a\x86";
    // In order: version, header size, flags (1 means a Unicode table follows), glyph count, bytes
    // per glyph, height and width.
    for (const uint32_t field : {0u, 32u, 1u, static_cast<uint32_t>(glyphs.size()), 16u, 16u, 8u}) {
      PutLe32(font, field);
    }
  } else {
    // PSF1 holds exactly 256 or 512 glyphs.
    const size_t count = format == Format::Psf1With512 ? 512 : 256;
    if (glyphs.size() > count) throw std::logic_error("too many glyphs for PSF1");
    // The added glyphs are blank and list nothing, but still get an end mark in the table.
    glyphs.resize(count);
    font += "\x36\x04";
    font += static_cast<char>(format == Format::Psf1With512 ? 0x03 : 0x02);
    font += '\x10';
  }
  for (const TestGlyph& glyph : glyphs) font.append(glyph.rows.begin(), glyph.rows.end());
  for (const TestGlyph& glyph : glyphs) {
    for (const char32_t c : glyph.characters) PutCharacter(font, format, c);
    if (!glyph.sequence.empty()) {
      if (format == Format::Psf2)
        font += '\xFE';
      else
        PutLe16(font, 0xFFFE);
      for (const char32_t c : glyph.sequence) PutCharacter(font, format, c);
    }
    if (format == Format::Psf2)
      font += '\xFF';
    else
      PutLe16(font, 0xFFFF);
  }
  return font;
}

std::string Gzip(const std::string& bytes) {
  z_stream stream{};
  // 16 over the window bits asks for a gzip header, as gzip(1) writes.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound gives room for the worst case, so a single deflate call can finish.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

Rows GlyphAt(const std::string& font, uint8_t code) {
  Rows rows{};
  for (size_t row = 0; row < rows.size(); ++row) {
    // Code 86h starts at byte 134 * 16 = 2144. Rows beyond the end of a short font stay zero.
    const size_t at = code * rows.size() + row;
    if (at < font.size()) rows[row] = static_cast<uint8_t>(font[at]);
  }
  return rows;
}

ToolOutcome RunMakeFont(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  const std::filesystem::path err = scratch / "tool.err";
  std::string command = ShellQuoted(ZV_MAKE_FONT);
  for (const std::string& arg : args) command += " " + ShellQuoted(arg);
  command += " </dev/null >/dev/null 2>" + ShellQuoted(err.string());
  const int status = std::system(command.c_str());
  ToolOutcome outcome;
  // A tool killed by a signal, or a shell that could not start, leaves the exit code at -1.
  if (status != -1 && WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  outcome.err = launcher_test::ReadFile(err);
  std::filesystem::remove(err);
  return outcome;
}

}  // namespace zv::tools_test
