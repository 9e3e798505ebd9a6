// What can go wrong on a FAT volume, and a value-or-error to carry it.
#pragma once

#include "platform/value_or_error.h"

namespace zv::fat {

enum class FatError {
  None,
  ReadFailed,     // the disk refused a read
  WriteFailed,    // the disk refused a write
  Damaged,        // the file system contradicts itself: a chain that loops,
                  // leaves the volume or ends too soon, a bad boot record
  NotFound,
  Exists,
  NotEmpty,       // a directory that still holds entries
  DirectoryFull,  // no free slot, and the directory cannot grow
  DiskFull,
};

template <class T>
using FatResult = ValueOrError<T, FatError>;

struct Done {};
using FatStatus = FatResult<Done>;
inline FatStatus Success() { return Done{}; }

}  // namespace zv::fat
