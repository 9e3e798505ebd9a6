#include "make_font/source_file.h"

#include <zlib.h>

#include <array>

#include "make_font/font_error.h"

namespace zv::make_font {

std::string ReadSourceFile(const std::filesystem::path& path) {
  // gzread passes a file without the gzip magic through unchanged, so one
  // reader serves both kinds.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw FontError(path.string() + ": cannot open");
  std::string bytes;
  std::array<char, 16384> chunk{};
  int got = 0;
  while ((got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
    bytes.append(chunk.data(), static_cast<size_t>(got));
  }
  int code = Z_OK;
  const std::string reason = got < 0 ? gzerror(file, &code) : "";
  // A cut-off gzip stream reads as a short file without an error from
  // gzread; gzclose_r is where zlib tells.
  const int closed = gzclose_r(file);
  if (got < 0) throw FontError(path.string() + ": cannot read: " + reason);
  if (closed == Z_BUF_ERROR) throw FontError(path.string() + ": the compressed data ends early");
  if (closed != Z_OK) throw FontError(path.string() + ": cannot read");
  return bytes;
}

}  // namespace zv::make_font
