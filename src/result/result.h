// A value or an error, as every layer returns them: errors are values, never exceptions.
//
// Result<T, E> holds a T or an E. Default-constructed it holds E{}, so that plumbing that
// needs a default value (a coroutine's result slot, say) never looks like a success.
// Result<void, E> is the status of an operation without a value: default-constructed it
// is a success; it fails only when made from an E.
//
// Each layer names its own pair over its error type (net::Result/net::Status over
// net::IoError, connection::Result/connection::Status over connection::ViewerError).
#pragma once

#include <utility>
#include <variant>

namespace result {

template <class T, class E>
class Result {
 public:
  Result() : v_(std::in_place_index<1>) {}
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T&& take() { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }

  // The error; only when !ok().
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

template <class E>
class Result<void, E> {
 public:
  Result() = default;                                           // success
  Result(E error) : error_(std::move(error)), failed_(true) {}  // NOLINT: implicit

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // The error; only when !ok().
  const E& error() const { return error_; }

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace result
