#include "update/rfc3339.hpp"

#include <optional>

namespace quenlor::update {
namespace {

// Reads `count` digits at `at`; nullopt when they are not all digits.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

Failure invalid(std::string_view why) { return Failure{std::string(why)}; }

}  // namespace

std::optional<Failure> check_rfc3339(std::string_view text) {
  const auto year = digits(text, 0, 4);
  if (!year || text.size() < 5 || text[4] != '-') return invalid("invalid year");
  const auto month = digits(text, 5, 2);
  if (!month || text.size() < 8 || text[7] != '-') return invalid("invalid month");
  if (*month < 1 || *month > 12) return invalid("month out of range");
  const auto day = digits(text, 8, 2);
  if (!day) return invalid("invalid day");
  if (*day < 1 || *day > days_in_month(*year, *month)) return invalid("day out of range");
  if (text.size() < 11 || (text[10] != 'T' && text[10] != 't' && text[10] != ' ')) {
    return invalid("expected a time after the date");
  }
  const auto hour = digits(text, 11, 2);
  const auto minute = digits(text, 14, 2);
  const auto second = digits(text, 17, 2);
  if (!hour || !minute || !second || text[13] != ':' || text[16] != ':') return invalid("invalid time");
  // 60 admits a leap second.
  if (*hour > 23 || *minute > 59 || *second > 60) return invalid("time out of range");
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    const std::size_t start = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start) return invalid("invalid fraction of a second");
  }
  if (at >= text.size()) return invalid("missing time zone offset");
  if (text[at] == 'Z' || text[at] == 'z') {
    ++at;
  } else if (text[at] == '+' || text[at] == '-') {
    const auto off_hour = digits(text, at + 1, 2);
    const auto off_minute = digits(text, at + 4, 2);
    if (!off_hour || !off_minute || text[at + 3] != ':') return invalid("invalid time zone offset");
    if (*off_hour > 23 || *off_minute > 59) return invalid("time zone offset out of range");
    at += 6;
  } else {
    return invalid("invalid time zone offset");
  }
  if (at != text.size()) return invalid("trailing input");
  return std::nullopt;
}

}  // namespace quenlor::update
