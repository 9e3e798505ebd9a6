// How a run of the program ends: ExitProgram and CriticalError throw this,
// and it unwinds to the launcher, which returns `code` as the exit status.
#pragma once

#include <exception>

namespace zv::shell {

class ProgramEnd : public std::exception {
 public:
  explicit ProgramEnd(int code) : code_(code) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return "program ended"; }

 private:
  int code_;
};

}  // namespace zv::shell
