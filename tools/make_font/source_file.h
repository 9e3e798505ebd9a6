// Debian ships its console fonts gzip-compressed; a font unpacked by hand
// must work just as well.
#pragma once

#include <filesystem>
#include <string>

namespace zv::make_font {

// The file's bytes, inflated when it is gzip-compressed. Throws FontError
// when it cannot be read.
std::string ReadSourceFile(const std::filesystem::path& path);

}  // namespace zv::make_font
