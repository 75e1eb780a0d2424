/*
 * Reads the fixed 19-character time stamp and writes it back in two display forms. parse_timestamp
 * returns nothing unless layout, digits and calendar ranges all hold. The formatters check nothing
 * and print the fields they get, padded with zeros.
 */
#include "timestamp.hpp"

#include "util/calendar.hpp"

#include <cstdio>

namespace quenlor::gen {

std::optional<Timestamp> parse_timestamp(std::string_view text) {
  // The size test comes first because it makes the fixed positions, up to text[16], valid to
  // index.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  using util::read_digits;
  const auto year = read_digits(text, 0, 4), month = read_digits(text, 5, 2), day = read_digits(text, 8, 2);
  const auto hour = read_digits(text, 11, 2), minute = read_digits(text, 14, 2), second = read_digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // Short-circuiting keeps days_in_month from being called with a month outside 1 to 12.
  if (*month < 1 || *month > 12 || *day < 1 || *day > util::days_in_month(*year, *month)) return std::nullopt;
  if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  return Timestamp{*year, *month, *day, *hour, *minute, *second};
}

std::string format_list_timestamp(const Timestamp& t) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

std::string format_article_timestamp(const Timestamp& t) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d年%02d月%02d日 %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

}  // namespace quenlor::gen
