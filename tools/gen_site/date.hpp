#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenlor::gen {

// A calendar day.
struct CalendarDate {
  int year = 0, month = 0, day = 0;
};

// "YYYY-MM-DD" of a day that exists, or nothing.
std::optional<CalendarDate> parse_date(std::string_view text);
std::string format_date(const CalendarDate& date);
bool is_monday(const CalendarDate& date);
CalendarDate add_days(const CalendarDate& date, int days);

}  // namespace quenlor::gen
