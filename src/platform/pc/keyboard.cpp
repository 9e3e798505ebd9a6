#include "platform/pc/keyboard.h"

#include "platform/pc/bios_data_area.h"

namespace zv::pc {

Keyboard::Keyboard(InputQueue& input, Memory& memory) : input_(input), memory_(memory) {}

void Keyboard::Int16(Registers& regs) {
  switch (regs.ah()) {
    case 0x00:  // read a key, waiting for one
    case 0x10: {
      std::optional<uint16_t> key;
      while (!(key = input_.TakeKey())) input_.Block();
      regs.ax = *key;
      return;
    }
    case 0x01:  // is a key waiting? ZF clear and AX = the key when so
    case 0x11:
      if (const auto key = input_.PeekKey()) {
        regs.ax = *key;
        regs.flags &= static_cast<uint16_t>(~FlagZero);
      } else {
        regs.flags |= FlagZero;
      }
      return;
    case 0x02:  // shift states: nobody holds a shift key down
      regs.set_al(memory_.Read(bda::At(bda::KeyboardFlags)));
      return;
    case 0x12:
      regs.ax = memory_.Read(bda::At(bda::KeyboardFlags));
      return;
    default:
      return;
  }
}

}  // namespace zv::pc
