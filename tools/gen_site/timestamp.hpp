#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenlor::gen {

// A page's time stamp as the content gives it ("YYYY-MM-DD HH:MM:SS"); compares in time order.
struct Timestamp {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  auto operator<=>(const Timestamp&) const = default;
};

std::optional<Timestamp> parse_timestamp(std::string_view text);
// "2031-03-02 08:15:00": the form of list pages.
std::string format_list_timestamp(const Timestamp& t);
// "2031年03月02日 08:15:00": the form of article pages.
std::string format_article_timestamp(const Timestamp& t);

}  // namespace quenlor::gen
