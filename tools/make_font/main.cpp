// zv_make_font: turns a Linux console font into the program's screen font,
// vi98.fnt, in code page 866 order. The build runs it on a font installed
// on the build machine, so no font is ever kept in the sources.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "make_font/cp866_font.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zv_make_font SOURCE.psf[.gz] OUTPUT.fnt\n"
                 "  SOURCE: an 8 x 16 PSF1 or PSF2 console font with a Unicode table\n";
    return ExitUsage;
  }
  const fs::path source_path = argv[1];
  const fs::path output_path = argv[2];
  try {
    const std::string name = source_path.filename().string();
    const auto source = zv::make_font::ParsePsfFont(zv::make_font::ReadSourceFile(source_path), name);
    const auto font = zv::make_font::BuildCp866Font(source, name);
    WriteFontFile(output_path, font.bytes);
    const std::string report = zv::make_font::MissingReport(font, name);
    if (!report.empty()) std::cerr << "zv_make_font: " << report << '\n';
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "zv_make_font: " << error.what() << '\n';
    return ExitRefused;
  }
}
