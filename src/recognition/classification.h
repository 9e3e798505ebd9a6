// What a classification of a system sector tells its caller: a kind for the
// decision and the colour, and a text to append to the caller's own label.
#pragma once

#include <cstdint>
#include <string>

namespace zv::recognition {

// Stored and compared as the 16-bit numbers 0, 1 and 2.
enum class MbrKind : uint16_t {
  NotRecognised = 0,
  Infected = 1,  // a VirusBase record matched
  Known = 2,     // a known boot loader, or a standard partition boot record
};

struct Classification {
  // Always starts with a blank: callers write it right after a label
  // such as "MBR  [BIOS]: ". Code page 866 bytes.
  std::string Text;
  MbrKind Kind = MbrKind::NotRecognised;
};

}  // namespace zv::recognition
