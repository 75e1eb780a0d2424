/*
 * Stateless helpers that read fixed-width digit fields and give month lengths.
 */
#include "util/calendar.hpp"

namespace quenlor::util {

std::optional<int> read_digits(std::string_view text, std::size_t at, std::size_t count) {
  // Subtracting after the first test keeps a huge `count` from wrapping, as `at + count` could.
  if (at > text.size() || count > text.size() - at) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year, 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace quenlor::util
