/*
 * Checks a date-time text by position: the date fills indexes 0 to 9, the separator 10 and the
 * time 11 to 18, and a cursor that starts at 19 then walks the optional fraction and the zone. The
 * first fault returns a short reason, so later steps lean on earlier ones: the month is known to
 * be 1 to 12 before the length of that month is looked up.
 */
#include "update/rfc3339.hpp"

#include "util/calendar.hpp"

#include <optional>

namespace quenlor::update {
namespace {

Failure invalid(std::string_view why) { return Failure{std::string(why)}; }

}  // namespace

Result<void> check_rfc3339(std::string_view text) {
  const auto year = util::read_digits(text, 0, 4);
  if (!year || text.size() < 5 || text[4] != '-') return invalid("invalid year");
  const auto month = util::read_digits(text, 5, 2);
  if (!month || text.size() < 8 || text[7] != '-') return invalid("invalid month");
  if (*month < 1 || *month > 12) return invalid("month out of range");
  const auto day = util::read_digits(text, 8, 2);
  if (!day) return invalid("invalid day");
  if (*day < 1 || *day > util::days_in_month(*year, *month)) return invalid("day out of range");
  if (text.size() < 11 || (text[10] != 'T' && text[10] != 't' && text[10] != ' ')) {
    return invalid("expected a time after the date");
  }
  const auto hour = util::read_digits(text, 11, 2);
  const auto minute = util::read_digits(text, 14, 2);
  const auto second = util::read_digits(text, 17, 2);
  // Indexes 13 and 16 are read only once the seconds at 17 and 18 were found, so the text reaches
  // past both.
  if (!hour || !minute || !second || text[13] != ':' || text[16] != ':') return invalid("invalid time");
  // 60 admits a leap second.
  if (*hour > 23 || *minute > 59 || *second > 60) return invalid("time out of range");
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    const std::size_t start = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
      ++at;
    if (at == start) return invalid("invalid fraction of a second");
  }
  if (at >= text.size()) return invalid("missing time zone offset");
  if (text[at] == 'Z' || text[at] == 'z') {
    ++at;
  } else if (text[at] == '+' || text[at] == '-') {
    const auto off_hour = util::read_digits(text, at + 1, 2);
    const auto off_minute = util::read_digits(text, at + 4, 2);
    if (!off_hour || !off_minute || text[at + 3] != ':') return invalid("invalid time zone offset");
    if (*off_hour > 23 || *off_minute > 59) return invalid("time zone offset out of range");
    // Steps over sign, hours, colon and minutes. In "2026-12-15T13:00:00.5+08:00" the fraction
    // ends at 21, and 21 + 6 = 27 is the text's length, so nothing trails.
    at += 6;
  } else {
    return invalid("invalid time zone offset");
  }
  if (at != text.size()) return invalid("trailing input");
  return {};
}

}  // namespace quenlor::update
