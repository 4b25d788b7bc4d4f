// The outcome of a step that may fail for a reason the user can be told: a
// missing or malformed file, a bad setting, a failed download. Such failures
// come back as a Result; exceptions are left for programming errors (value()
// of a failed Result throws std::bad_optional_access).
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

// Why a step failed, in words for the user or the log.
struct Failure {
  std::string reason;
};
inline Failure Fail(std::string reason) { return Failure{std::move(reason)}; }

template <typename T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failure) : reason_(std::move(failure.reason)) {}

  bool ok() const { return value_.has_value(); }
  // Not for Result<bool>, where "ok" and "true" are easily taken for each other.
  explicit operator bool() const requires(!std::is_same_v<T, bool>) { return ok(); }
  const T& value() const& { return value_.value(); }
  T&& value() && { return std::move(value_).value(); }
  // The value, or fallback when the step failed.
  T value_or(T fallback) const { return value_ ? *value_ : std::move(fallback); }
  // Why the step failed ("" when it did not).
  const std::string& reason() const { return reason_; }

 private:
  std::optional<T> value_;
  std::string reason_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : ok_(false), reason_(std::move(failure.reason)) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& reason() const { return reason_; }

 private:
  bool ok_ = true;
  std::string reason_;
};
