// Why a machine folder cannot be used. what() names the file and, for
// machine.toml, the table and key at fault, so the launcher can print it as
// it is and exit 66.
#pragma once

#include <stdexcept>

namespace zv::machine {

class MachineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zv::machine
