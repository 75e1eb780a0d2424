#pragma once
// The answer of an operation that can fail with a text meant for the user (a command's
// promise is resolved with the value or rejected with the text).

#include <string>
#include <utility>
#include <variant>

namespace quenlor {

struct Failure {
  std::string message;
};

template <typename T>
using Outcome = std::variant<T, Failure>;

template <typename T>
bool succeeded(const Outcome<T>& outcome) {
  return std::holds_alternative<T>(outcome);
}

}  // namespace quenlor
