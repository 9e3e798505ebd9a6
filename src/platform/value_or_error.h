// A value, or the error that prevented it. The FAT volumes and the DOS
// kernel each carry their own error codes in it.
#pragma once

#include <optional>
#include <utility>

namespace zv {

template <class T, class E>
class ValueOrError {
 public:
  ValueOrError(T value) : value_(std::move(value)) {}
  ValueOrError(E error) : error_(error) {}

  bool Ok() const { return value_.has_value(); }
  E Error() const { return error_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  E error_ = E::None;
};

}  // namespace zv
