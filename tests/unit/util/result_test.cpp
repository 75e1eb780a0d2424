// and_then: a chain of steps that each can fail stops at the first failure and hands it on.
#include "util/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using quenlor::Failure;
using quenlor::Result;

Result<int> parse_digit(const std::string& text) {
  // The length is tested first, so an empty text is refused before text[0] is read, and "12" is
  // refused as well.
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return Failure{"not a digit: " + text};
  return text[0] - '0';
}

Result<void> check_even(int value) {
  // Also right for negative values: -3 % 2 is -1, which is not 0.
  if (value % 2 != 0) return Failure{std::to_string(value) + " is odd"};
  return {};
}

std::string outcome_of(const std::string& text) {
  int later_steps = 0;
  const auto doubled = parse_digit(text).and_then([&](int value) {
    ++later_steps;
    // Nested so that `value` is still in scope for the last step, as a Result<void> passes nothing
    // on.
    return check_even(value).and_then([&] {
      ++later_steps;
      return Result<std::string>(std::to_string(value * 2));
    });
  });
  // For "3" the digit step succeeds and the count becomes 1, then check_even fails, giving "3 is
  // odd after 1".
  return (doubled.ok() ? doubled.value() : doubled.error().message) + " after " + std::to_string(later_steps);
}

TEST(ResultAndThen, RunsEachStepOnlyWhileTheOnesBeforeSucceeded) {
  const std::pair<std::string, std::string> cases[] = {
      {"4", "8 after 2"},
      {"3", "3 is odd after 1"},
      {"x", "not a digit: x after 0"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(outcome_of(text), expected) << text;
}

TEST(ResultAndThen, MovesTheValueOutOfATemporary) {
  // A unique_ptr cannot be copied, so this compiles only if and_then moves the value into the
  // step.
  auto owned = Result<std::unique_ptr<int>>(std::make_unique<int>(7)).and_then([](std::unique_ptr<int>&& value) {
    return Result<int>(*value + 1);
  });
  ASSERT_TRUE(owned.ok());
  EXPECT_EQ(owned.value(), 8);
}

}  // namespace
