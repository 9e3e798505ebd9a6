// What can go wrong on a FAT volume, and a value-or-error to carry it.
#pragma once

#include <optional>
#include <utility>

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
class FatResult {
 public:
  FatResult(T value) : value_(std::move(value)) {}
  FatResult(FatError error) : error_(error) {}

  bool Ok() const { return value_.has_value(); }
  FatError Error() const { return error_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  FatError error_ = FatError::None;
};

struct Done {};
using FatStatus = FatResult<Done>;
inline FatStatus Success() { return Done{}; }

}  // namespace zv::fat
