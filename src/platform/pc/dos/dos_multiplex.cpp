// DOS's int 2Fh services: the recorded int 13h handler, the way from a
// handle to its system file table entry, and the Windows check.
#include "platform/pc/dos/kernel_state.h"

namespace zv::pc::dos {
namespace {

using machine::Environment;

// Windows in enhanced mode answers 160Ah with CX = 3.
constexpr uint16_t EnhancedMode = 3;

// DOS swaps its recorded pair with the caller's: the old pair comes back,
// the given one is kept. A second call with what the first returned puts
// DOS's own pair back in place.
void SwapInt13Pair(KernelState& k, Registers& regs) {
  FarAddress handler = k.int13_handler;
  FarAddress restore = k.int13_restore;
  k.int13_handler = {regs.ds, regs.dx};
  k.int13_restore = {regs.es, regs.bx};
  regs.ds = handler.segment;
  regs.dx = handler.offset;
  regs.es = restore.segment;
  regs.bx = restore.offset;
}

void JftEntryOfHandle(KernelState& k, Registers& regs) {
  auto entry = k.handles.JftEntry(regs.bx);
  if (!entry) return Fail(regs, DosError::InvalidHandle);
  regs.es = entry->segment;
  regs.di = entry->offset;
  if (k.memory.Byte(*entry) == psp::UnusedHandle) return Fail(regs, DosError::InvalidHandle);
  Succeed(regs);
}

void SftEntryOfIndex(KernelState& k, Registers& regs) {
  auto entry = k.handles.SftEntry(regs.bx);
  if (!entry) return Fail(regs, DosError::InvalidHandle);
  regs.es = entry->segment;
  regs.di = entry->offset;
  Succeed(regs);
}

void WindowsCheck(KernelState& k, Registers& regs) {
  if (k.settings.environment != Environment::Windows) return;
  regs.ax = 0;
  regs.bx = static_cast<uint16_t>(k.settings.windows_major << 8 | k.settings.windows_minor);
  regs.cx = EnhancedMode;
}

}  // namespace

void Multiplex(KernelState& k, Registers& regs) {
  switch (regs.ax) {
    case 0x1216: return SftEntryOfIndex(k, regs);
    case 0x1220: return JftEntryOfHandle(k, regs);
    case 0x1300: return SwapInt13Pair(k, regs);
    case 0x160A: return WindowsCheck(k, regs);
    default: return;
  }
}

}  // namespace zv::pc::dos
