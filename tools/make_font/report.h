// The line the build shows when the source font lacked characters, so that
// whoever picks another font can compare.
#pragma once

#include <string>

#include "make_font/code_page_font.h"

namespace zv::make_font {

// Empty when nothing was missing.
std::string MissingReport(const CodePageFont& font, const std::string& name);

}  // namespace zv::make_font
