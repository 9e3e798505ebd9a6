// The control pass's part of a run: the system table as the file holds it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "files/files_part.h"

namespace zv::control {

inline constexpr size_t SystemTableSize = 2163;

struct ControlPart : files::FilesPart {
  using FilesPart::FilesPart;

  // The record as the file holds it; system_table.h reads and writes its
  // fields.
  std::array<uint8_t, SystemTableSize> SystemTable{};

  // The table's BootImage is held in clear (after a creation) rather than
  // scrambled (after a load), so that a rewrite of the MBR image still
  // sends it to the file scrambled.
  bool TableBootImageClear = false;
};

}  // namespace zv::control
