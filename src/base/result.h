#pragma once
// Results of operations on files and the platform: a value or an error text. Files, pictures,
// clips and the system fail for reasons outside the game (a broken download, a full disk), so
// failures are values the caller decides about, never exceptions. Every layer below the front end
// reports such errors this way.

#include <optional>
#include <string>
#include <utility>

namespace muatan {

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  static Result Fail(std::string error) { return Result(std::nullopt, std::move(error)); }

  bool Ok() const { return value_.has_value(); }
  explicit operator bool() const { return Ok(); }
  // Only when Ok().
  const T& operator*() const& { return *value_; }
  T& operator*() & { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  // Empty when Ok().
  const std::string& Error() const { return error_; }

 private:
  Result(std::nullopt_t, std::string error) : error_(std::move(error)) {}
  std::optional<T> value_;
  std::string error_;
};

// The result of an operation that yields nothing but success or an error.
class Status {
 public:
  static Status Success() { return Status(); }
  static Status Fail(std::string error) { return Status(std::move(error)); }
  bool Ok() const { return error_.empty(); }
  explicit operator bool() const { return Ok(); }
  const std::string& Error() const { return error_; }

 private:
  Status() = default;
  explicit Status(std::string error) : error_(error.empty() ? "failed" : std::move(error)) {}
  std::string error_;
};

}  // namespace muatan
