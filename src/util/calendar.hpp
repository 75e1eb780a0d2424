#pragma once
// Small pieces shared by the readers of date-time texts.

#include <optional>
#include <string_view>

namespace quenlor::util {

// The number written by the `count` digits at `at`; nullopt when the text is shorter or a
// character there is not a digit.
std::optional<int> read_digits(std::string_view text, std::size_t at, std::size_t count);

// Days of `month` (1-12) in the Gregorian `year`.
int days_in_month(int year, int month);

}  // namespace quenlor::util
