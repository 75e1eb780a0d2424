#pragma once
// The answer of an operation that can fail with a text meant for the user: a value (or nothing,
// for Result<void>) or a Failure. A command's promise is resolved with the value or rejected with
// the failure's text.

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quenlor {

struct Failure {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}
  // Anything a T can be made from, so that `return "text";` works for a Result<std::string>.
  // The requires-clause keeps copies and moves of a Result away from it; clang-tidy's check for
  // such constructors reads only enable_if.
  // NOLINTBEGIN(bugprone-forwarding-reference-overload)
  template <typename U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
           !std::is_same_v<std::remove_cvref_t<U>, Failure> && !std::is_same_v<std::remove_cvref_t<U>, Result>)
      Result(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  // NOLINTEND(bugprone-forwarding-reference-overload)

  bool ok() const noexcept { return state_.index() == 0; }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }

  const Failure& error() const& { return std::get<1>(state_); }
  Failure&& error() && { return std::get<1>(std::move(state_)); }

  // Chains steps that can each fail: `next` runs on the value and its Result is the answer; a
  // failure skips it and is handed on, so no step needs its own "if failed, return it".
  template <typename F>
  auto and_then(F&& next) & -> std::invoke_result_t<F, T&> {
    if (!ok()) return error();
    return std::invoke(std::forward<F>(next), value());
  }
  template <typename F>
  auto and_then(F&& next) && -> std::invoke_result_t<F, T&&> {
    if (!ok()) return std::move(*this).error();
    return std::invoke(std::forward<F>(next), std::move(*this).value());
  }

 private:
  std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}

  bool ok() const noexcept { return !failure_.has_value(); }

  const Failure& error() const& { return *failure_; }
  Failure&& error() && { return std::move(*failure_); }

  template <typename F>
  auto and_then(F&& next) const& -> std::invoke_result_t<F> {
    if (!ok()) return error();
    return std::invoke(std::forward<F>(next));
  }

 private:
  std::optional<Failure> failure_;
};

}  // namespace quenlor
