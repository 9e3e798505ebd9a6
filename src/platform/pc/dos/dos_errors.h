// DOS error codes as int 21h returns them in AX with the carry flag set.
#pragma once

#include <cstdint>

#include "lowlevel/platform.h"
#include "platform/value_or_error.h"

namespace zv::pc::dos {

enum class DosError : uint16_t {
  None = 0x00,
  InvalidFunction = 0x01,
  FileNotFound = 0x02,
  PathNotFound = 0x03,
  TooManyOpenFiles = 0x04,
  AccessDenied = 0x05,
  InvalidHandle = 0x06,
  InvalidAccessCode = 0x0C,
  InvalidDrive = 0x0F,
  RemoveCurrentDirectory = 0x10,
  NotSameDevice = 0x11,
  NoMoreFiles = 0x12,
  WriteProtected = 0x13,
  // What a program sees of a disk error when DOS's critical error handler
  // fails the call.
  WriteFault = 0x1D,
  ReadFault = 0x1E,
  GeneralFailure = 0x1F,
  FileExists = 0x50,
};

inline void Fail(Registers& regs, DosError error) {
  regs.ax = static_cast<uint16_t>(error);
  regs.SetCarry(true);
}

inline void Succeed(Registers& regs) { regs.SetCarry(false); }

// A value or the DOS error that prevented it.
template <class T>
using DosResult = ValueOrError<T, DosError>;

}  // namespace zv::pc::dos
