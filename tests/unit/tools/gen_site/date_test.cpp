/*
 * Checks that calendar text becomes a date only when its form is exact and the day exists, and
 * that day arithmetic keeps to the calendar. Text goes through parse_date and comes back through
 * format_date, so expectations compare plain strings.
 */
#include "date.hpp"

#include <gtest/gtest.h>

namespace {

using namespace quenlor::gen;

TEST(CalendarDate, ParsesOnlyDaysThatExist) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"2030-10-21", true},  {"2028-02-29", true},  {"2030-02-29", false}, {"2031-04-31", false},
      {"2030-13-01", false}, {"2030-00-10", false}, {"2030-1-021", false}, {"2030-10-21 ", false},
      {"+030-10-21", false}, {"", false},
  };
  // Accepted text must also format back to itself, which catches a parse that succeeds but yields
  // another day.
  for (const auto& c : cases) {
    const auto date = parse_date(c.text);
    EXPECT_EQ(date.has_value(), c.valid) << c.text;
    if (date) {
      EXPECT_EQ(format_date(*date), c.text);
    }
  }
}

TEST(CalendarDate, KnowsMondaysAndCountsDaysAcrossMonthsAndYears) {
  EXPECT_TRUE(is_monday(*parse_date("2030-10-21")));
  EXPECT_TRUE(is_monday(*parse_date("2029-12-31")));
  EXPECT_FALSE(is_monday(*parse_date("2030-10-20")));
  EXPECT_FALSE(is_monday(*parse_date("2030-10-22")));
  EXPECT_EQ(format_date(add_days(*parse_date("2029-12-31"), 5)), "2030-01-05");
  EXPECT_EQ(format_date(add_days(*parse_date("2028-02-26"), 3)), "2028-02-29");
  EXPECT_EQ(format_date(add_days(*parse_date("2030-03-01"), -1)), "2030-02-28");
}

}  // namespace
