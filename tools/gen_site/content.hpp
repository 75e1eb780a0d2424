#pragma once

#include "date.hpp"
#include "fragment.hpp"
#include "timestamp.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenlor::gen {

// An article page of the content: a day page or a hymn page.
struct Article {
  std::uint64_t id = 0;
  std::string name;
  Timestamp updated;
  PageBody body;
  std::string file;  // where it came from, for messages
};

struct OutsideLink {
  std::string name;
  std::string href;  // expanded
};

// The link from a lesson group to its hymn on the home page.
struct HymnLink {
  std::string href;   // a site address or an expanded outside address
  std::string label;  // the hymn as the link names it
};

struct LessonGroup {
  std::string slug;    // "<series>-NN"
  std::string number;  // "NN"
  std::string title;
  std::string name;  // "第NN篇（title）"
  HymnLink hymn;
  std::optional<CalendarDate> start;  // the Monday of the week it is read, when the content dates it
  std::vector<Article> days;          // Monday to Saturday
};

struct Series {
  std::string slug;
  std::string name;
  std::vector<LessonGroup> groups;
};

struct HymnCollection {
  std::string slug;
  std::string name;
  std::string letter;
  std::vector<Article> hymns;  // ascending id
};

struct SiteContent {
  std::string product;  // the product name, also the menu's name
  std::string tagline;
  std::string motto;
  std::string keywords;
  Timestamp home_updated;
  std::string lessons_name;
  std::string hymns_name;
  std::vector<Series> series;               // oldest first (ascending slug)
  std::vector<HymnCollection> collections;  // in list order
  std::vector<OutsideLink> menu_links;      // the outside entries at the end of the menu
  std::vector<OutsideLink> home_links;      // the bold links at the end of the home page
  std::string maker_url;                    // the maker's home page (motto link, follow link)

  std::string site_title() const { return product + " – " + tagline; }
};

// Reads and checks the content tree; throws ContentError on the first fault.
SiteContent load_content(const std::string& root, const OutsideBases& bases);

}  // namespace quenlor::gen
