// Everything that stops the tool: the message is shown to whoever runs the
// build, so it names the file and what is wrong with it.
#pragma once

#include <stdexcept>

namespace zv::make_font {

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zv::make_font
