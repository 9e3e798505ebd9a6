// A stand-in main line until the program's own start-up sequence arrives:
// enough to show that the launcher, the virtual PC and the front ends carry
// a program from the first video call to its exit code.
#include "shell/main_line.h"

#include <string_view>

#include "shell/program_end.h"

namespace zv::shell {
namespace {

constexpr uint16_t TextPageSegment = 0xB800;

void WriteAt(Platform& platform, int row, int column, std::string_view text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto offset = static_cast<uint16_t>((row * 80 + column + static_cast<int>(i)) * 2);
    platform.WriteByte({TextPageSegment, offset}, static_cast<uint8_t>(text[i]));
    platform.WriteByte({TextPageSegment, static_cast<uint16_t>(offset + 1)}, attribute);
  }
}

}  // namespace

void RunProgram(Platform& platform) {
  Registers mode;
  mode.ax = 0x0003;  // 80 x 25 colour text
  platform.Interrupt(0x10, mode);

  WriteAt(platform, 11, 34, "Zelvanic '98", 0x1F);
  WriteAt(platform, 13, 34, "Press a key", 0x07);

  Registers key;
  key.set_ah(0x00);
  platform.Interrupt(0x16, key);
  throw ProgramEnd(255);
}

}  // namespace zv::shell
