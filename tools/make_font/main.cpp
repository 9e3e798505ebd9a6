// zv_make_font: turns a Linux console font into a font file in code page
// order: the program's screen font vi98.fnt (code page 866, the default) or
// the virtual adapter's own font (--code-page 437). The build runs it on
// fonts installed on the build machine, so no font is ever kept in the
// sources.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "make_font/code_page_font.h"
#include "make_font/font_error.h"
#include "make_font/psf_font.h"
#include "make_font/report.h"
#include "make_font/source_file.h"

namespace {

namespace fs = std::filesystem;
using zv::make_font::FontError;

constexpr int ExitUsage = 2;
constexpr int ExitRefused = 1;

// Through a temporary file, so that a failed run never leaves a short font
// that the build would take as up to date.
void WriteFontFile(const fs::path& path, const std::string& bytes) {
  const fs::path partial = path.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::error_code ignored;
      fs::remove(partial, ignored);
      throw FontError(path.string() + ": cannot write");
    }
  }
  std::error_code error;
  fs::rename(partial, path, error);
  if (error) {
    fs::remove(partial, error);
    throw FontError(path.string() + ": cannot write");
  }
}

// Nothing for a code page the tool has no table of.
const zv::make_font::CodePage* CodePageNamed(std::string_view number) {
  if (number == "866") return &zv::make_font::Cp866;
  if (number == "437") return &zv::make_font::Cp437;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const zv::make_font::CodePage* page = &zv::make_font::Cp866;
  int first = 1;
  if (argc == 5 && std::string_view(argv[1]) == "--code-page") {
    page = CodePageNamed(argv[2]);
    first = 3;
  }
  if (page == nullptr || argc - first != 2) {
    std::cerr << "usage: zv_make_font [--code-page 866|437] SOURCE.psf[.gz] OUTPUT.fnt\n"
                 "  SOURCE: an 8 x 16 PSF1 or PSF2 console font with a Unicode table\n"
                 "  code page 866 (the default) makes the program's font, 437 the adapter's own\n";
    return ExitUsage;
  }
  const fs::path source_path = argv[first];
  const fs::path output_path = argv[first + 1];
  try {
    const std::string name = source_path.filename().string();
    const auto source = zv::make_font::ParsePsfFont(zv::make_font::ReadSourceFile(source_path), name);
    const auto font = zv::make_font::BuildCodePageFont(source, *page, name);
    WriteFontFile(output_path, font.bytes);
    const std::string report = zv::make_font::MissingReport(font, name);
    if (!report.empty()) std::cerr << "zv_make_font: " << report << '\n';
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "zv_make_font: " << error.what() << '\n';
    return ExitRefused;
  }
}
