// A text page built by hand for the front-end tests: blank cells in 07h,
// with text and attributes placed where a test wants them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/pc/console.h"

namespace zv::frontend::testing_support {

class TextPage {
 public:
  TextPage() {
    for (size_t i = 0; i < cells_.size(); i += 2) {
      cells_[i] = 0x20;
      cells_[i + 1] = 0x07;
    }
  }

  // `bytes` are code page 866 characters; row and column 0-based.
  TextPage& Put(int row, int column, std::string_view bytes, uint8_t attribute) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const size_t at = static_cast<size_t>((row * 80 + column) * 2) + i * 2;
      cells_[at] = static_cast<uint8_t>(bytes[i]);
      cells_[at + 1] = attribute;
    }
    return *this;
  }

  pc::ScreenView View() const {
    pc::ScreenView view;
    view.cells = cells_;
    view.font = font_;
    return view;
  }

 private:
  std::array<uint8_t, 4000> cells_{};
  std::array<uint8_t, 4096> font_{};
};

}  // namespace zv::frontend::testing_support
