/*
 * Builds the sidebar list as one HTML string, walking series, groups and days and then the outside
 * links. Each entry takes the next number from a start fixed in the constructor, so an entry has
 * the same id on every page. The position passed to render decides only which entries carry
 * current markers. The site content is held by reference and must outlive the menu.
 */
#include "menu.hpp"

#include "text.hpp"

#include <algorithm>

namespace quenlor::gen {
namespace {

constexpr const char* kCategory = "menu-item-type-taxonomy menu-item-object-category";
constexpr const char* kPost = "menu-item-type-post_type menu-item-object-post";
constexpr const char* kCustom = "menu-item-type-custom menu-item-object-custom";

struct Entry {
  std::uint64_t id;
  const char* type;
  std::string marker;  // current markers, empty for none
  bool has_children;
};

// Leaves the `li` open, so that the caller can nest a sub-menu in it before closing it.
void open_entry(std::string& out, const Entry& e, const std::string& href, const std::string& name,
                const char* target = nullptr) {
  const std::string id = std::to_string(e.id);
  out += "<li id=\"menu-item-" + id + "\" class=\"menu-item " + e.type;
  if (!e.marker.empty()) out += " " + e.marker;
  if (e.has_children) out += " menu-item-has-children";
  out += " menu-item-" + id + "\"><a";
  if (target) out += std::string(" target=\"") + target + "\"";
  out += " href=\"" + html_escape(href) + "\"";
  // True for the page's own entry only, as the markers of its ancestors begin with other words.
  if (e.marker.starts_with("current-menu-item")) out += " aria-current=\"page\"";
  out += ">" + html_escape(name) + "</a>";
}

}  // namespace

Menu::Menu(const SiteContent& site) : site_(site) {
  std::uint64_t highest = 0;
  for (const auto& series : site.series) {
    for (const auto& group : series.groups) {
      for (const auto& day : group.days)
        highest = std::max(highest, day.id);
    }
  }
  for (const auto& collection : site.collections) {
    for (const auto& hymn : collection.hymns)
      highest = std::max(highest, hymn.id);
  }
  // The next multiple of 1000 above the highest article id, so no entry number equals one: 2345
  // gives 3000, 3000 gives 4000, and a site without articles 1000.
  first_item_id_ = (highest / 1000 + 1) * 1000;
}

// Counts what render() writes, so the two must change together. Two links and one series with two
// groups of six days make 2 + 1 + 2 × 7 = 17.
std::size_t Menu::entry_count() const {
  std::size_t count = site_.menu_links.size();
  for (const auto& series : site_.series) {
    count += 1;
    for (const auto& group : series.groups)
      count += 1 + group.days.size();
  }
  return count;
}

std::string Menu::render(const MenuPosition& at) const {
  std::string out = "<ul id=\"menu-" + percent_encode(site_.product, true) + "\" class=\"summary\">";
  std::uint64_t next_id = first_item_id_;
  // Content holds the oldest series first, hence the reverse walk.
  for (auto series = site_.series.rbegin(); series != site_.series.rend(); ++series) {
    const bool in_series = at.series == series->slug;
    std::string marker;
    // An empty group means the series' own page. With day 0 the page is a group, a direct child,
    // so the parent classes are added; for a day, two levels down, the series is only an ancestor.
    if (in_series && at.group.empty()) {
      marker = "current-menu-item";
    } else if (in_series && at.day == 0) {
      marker = "current-category-ancestor current-menu-ancestor current-menu-parent current-category-parent";
    } else if (in_series) {
      marker = "current-post-ancestor current-menu-ancestor";
    }
    const std::string series_href = "/zelk/" + series->slug;
    open_entry(out, {next_id++, kCategory, marker, true}, series_href, series->name);
    out += "\n<ul class=\"sub-menu\">";
    for (const auto& group : series->groups) {
      const bool in_group = in_series && at.group == group.slug;
      std::string group_marker;
      // Day 0 marks the group's own page; otherwise the group is the direct parent of the current
      // day.
      if (in_group && at.day == 0) {
        group_marker = "current-menu-item";
      } else if (in_group) {
        group_marker = "current-post-ancestor current-menu-ancestor current-menu-parent current-post-parent";
      }
      const std::string group_href = series_href + "/" + group.slug;
      open_entry(out, {next_id++, kCategory, group_marker, true}, group_href, group.name);
      out += "\n<ul class=\"sub-menu\">";
      for (const auto& day : group.days) {
        const std::string day_marker = in_group && at.day == day.id ? "current-menu-item" : "";
        open_entry(out, {next_id++, kPost, day_marker, false}, group_href + "/" + std::to_string(day.id) + ".html",
                   day.name);
        out += "</li>\n";
      }
      out += "</ul>\n</li>\n";
    }
    out += "</ul>\n</li>\n";
  }
  for (const auto& link : site_.menu_links) {
    // Outside entries never carry a marker and open in a new tab.
    open_entry(out, {next_id++, kCustom, "", false}, link.href, link.name, "_blank");
    out += "</li>\n";
  }
  out += "</ul>";
  return out;
}

}  // namespace quenlor::gen
