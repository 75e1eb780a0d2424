/*
 * Walks the series and groups in content order and turns the dated ones into one line of JSON,
 * keyed by date.
 */
#include "calendar.hpp"

#include "date.hpp"
#include "error.hpp"

#include <nlohmann/json.hpp>

#include <map>

namespace quenlor::gen {

std::string render_calendar(const SiteContent& site) {
  nlohmann::ordered_json days = nlohmann::ordered_json::object();
  std::map<std::string, std::string> week_owner;  // Monday → the group that claimed it
  for (const auto& series : site.series) {
    for (const auto& group : series.groups) {
      if (!group.start) continue;
      const std::string monday = format_date(*group.start);
      // emplace leaves an existing entry alone, so owner names the first group. Starts are Mondays
      // and groups six days long, so only equal Mondays can overlap.
      const auto [owner, fresh] = week_owner.emplace(monday, group.slug);
      if (!fresh) {
        throw ContentError(group.slug + "/group.json",
                           "starts on " + monday + ", the week of " + owner->second + " already");
      }
      const std::string folder = "/zelk/" + series.slug + "/" + group.slug + "/";
      for (std::size_t i = 0; i < group.days.size(); ++i) {
        const Article& day = group.days[i];
        // Page i is read i days after the Monday: i = 5 is Saturday. Keys keep the order of
        // insertion.
        days[format_date(add_days(*group.start, static_cast<int>(i)))] = {
            {"href", folder + std::to_string(day.id) + ".html"},
            {"series", series.name},
            {"lesson", group.name},
            {"day", day.name},
        };
      }
    }
  }
  return nlohmann::ordered_json{{"days", days}}.dump() + "\n";
}

}  // namespace quenlor::gen
