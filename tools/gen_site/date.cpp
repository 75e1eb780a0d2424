#include "date.hpp"

#include <chrono>
#include <charconv>
#include <cstdio>

namespace quenlor::gen {
namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

// The C library's time functions would bring in the build machine's time zone; the standard
// calendar types count plain days.
sys_days to_days(const CalendarDate& date) {
  return sys_days(year_month_day(std::chrono::year(date.year), std::chrono::month(static_cast<unsigned>(date.month)),
                                 std::chrono::day(static_cast<unsigned>(date.day))));
}

CalendarDate from_days(sys_days days) {
  const year_month_day ymd(days);
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

bool read_number(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<CalendarDate> parse_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  CalendarDate date;
  if (!read_number(text.substr(0, 4), date.year) || !read_number(text.substr(5, 2), date.month) ||
      !read_number(text.substr(8, 2), date.day)) {
    return std::nullopt;
  }
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return std::nullopt;
  const year_month_day ymd(std::chrono::year(date.year), std::chrono::month(static_cast<unsigned>(date.month)),
                           std::chrono::day(static_cast<unsigned>(date.day)));
  if (!ymd.ok()) return std::nullopt;
  return date;
}

std::string format_date(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

bool is_monday(const CalendarDate& date) { return std::chrono::weekday(to_days(date)) == std::chrono::Monday; }

CalendarDate add_days(const CalendarDate& date, int days) { return from_days(to_days(date) + std::chrono::days(days)); }

}  // namespace quenlor::gen
