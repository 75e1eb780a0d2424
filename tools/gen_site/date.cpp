/*
 * Parses, prints and shifts calendar days. Arithmetic and weekdays go through a plain count of
 * days, with to_days and from_days converting at either end, while parse_date is the step that
 * rejects days that don't exist.
 */
#include "date.hpp"

#include "util/calendar.hpp"

#include <chrono>
#include <cstdio>

namespace quenlor::gen {
namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

// The C library's time functions would bring in the build machine's time zone; the standard
// calendar types count plain days.
sys_days to_days(const CalendarDate& date) {
  // The month must be 1 to 12, as parse_date ensures; otherwise the resulting day count is
  // unspecified.
  return sys_days(year_month_day(std::chrono::year(date.year), std::chrono::month(static_cast<unsigned>(date.month)),
                                 std::chrono::day(static_cast<unsigned>(date.day))));
}

CalendarDate from_days(sys_days days) {
  const year_month_day ymd(days);
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

}  // namespace

std::optional<CalendarDate> parse_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  using util::read_digits;
  const auto year = read_digits(text, 0, 4), month = read_digits(text, 5, 2), day = read_digits(text, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  // The month is tested first, so days_in_month is asked only about months 1 to 12.
  if (*month < 1 || *month > 12 || *day < 1 || *day > util::days_in_month(*year, *month)) return std::nullopt;
  return CalendarDate{*year, *month, *day};
}

std::string format_date(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

bool is_monday(const CalendarDate& date) { return std::chrono::weekday(to_days(date)) == std::chrono::Monday; }

// A negative count goes back. Months and leap years carry over: 2024-02-28 plus 2 gives
// 2024-03-01.
CalendarDate add_days(const CalendarDate& date, int days) { return from_days(to_days(date) + std::chrono::days(days)); }

}  // namespace quenlor::gen
