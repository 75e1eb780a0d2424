#pragma once

#include "content.hpp"
#include "menu.hpp"
#include "pagination.hpp"

#include <set>
#include <string>
#include <vector>

namespace quenlor::gen {

enum class PageKind { home, lessons, series, group, day, hymns, collection, hymn };

struct ListItem {
  std::string href;
  std::string name;
  bool titled = false;  // links to pages repeat their name as the title attribute
};

// Everything one output page needs besides the templates.
struct OutputPage {
  std::string path;     // file path below the site folder, e.g. "zelk/index.html"
  std::string address;  // the page's own address, e.g. "/zelk"
  PageKind kind = PageKind::home;
  int page_number = 1;  // for list pages and their pagination copies
  std::string name;
  std::string title;    // the title element
  std::string updated;  // formatted for the page kind
  std::string description;
  std::string keywords;
  const Article* article = nullptr;  // day and hymn pages
  std::vector<ListItem> items;       // list pages
  std::vector<PaginationItem> pagination;
  MenuPosition menu;
  std::set<std::string> block_kinds;

  bool is_list() const { return kind != PageKind::home && kind != PageKind::day && kind != PageKind::hymn; }
};

// The pages of the whole site, in a fixed order. The home page comes first; its body is
// rendered from the home template by the renderer.
std::vector<OutputPage> plan_pages(const SiteContent& site);

// The site address a page is reached under without a trailing slash ("/" for the home page),
// for link checking: also "/zelk/…/" forms of list pages resolve.
std::set<std::string> site_addresses(const std::vector<OutputPage>& pages);

}  // namespace quenlor::gen
