// Screen dumps: NNNN.txt, NNNN.attr and NNNN.png for each time the program
// blocks for input, numbered from 0001, and final.txt / final.attr /
// final.png when the run ends.
#pragma once

#include <filesystem>

#include "platform/pc/console.h"

namespace zv::frontend {

class ScreenDumper {
 public:
  // Makes `folder` (and its parents) when missing; throws
  // std::filesystem::filesystem_error when it cannot.
  explicit ScreenDumper(std::filesystem::path folder);

  // Throws std::runtime_error naming the file when a dump cannot be written.
  void WriteNext(const pc::ScreenView& screen);
  void WriteFinal(const pc::ScreenView& screen);

  int written() const { return written_; }

 private:
  void Write(const std::string& stem, const pc::ScreenView& screen) const;

  std::filesystem::path folder_;
  int written_ = 0;
};

}  // namespace zv::frontend
