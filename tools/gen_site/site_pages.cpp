/*
 * Turns the site content into a flat list of pages, each with its path, address, title, menu
 * position and data for rendering. The planner goes from the home page through the lesson series,
 * groups and days to the hymn collections, adding pages to one shared vector as it goes. Lists
 * pass through one helper that adds their numbered copies, and articles through another that
 * points back into the content. The content must therefore outlive the plan. The addresses of the
 * finished plan serve for checking links.
 */
#include "site_pages.hpp"

#include <algorithm>

namespace quenlor::gen {
namespace {

constexpr int kPostsPerPage = 20;

// Page 1 shows no number: "A" on page 3 becomes "A - 第3页 - " and the site title, on page 1 just "A
// - " and the site title.
std::string page_title(const std::string& name, int page_number, const SiteContent& site) {
  std::string title = name + " - ";
  if (page_number >= 2) title += "第" + std::to_string(page_number) + "页 - ";
  return title + site.site_title();
}

// `since` is a running maximum, so calls can be chained over several lists. An empty list returns
// it unchanged.
Timestamp latest(const std::vector<Article>& articles, Timestamp since = {}) {
  for (const auto& a : articles)
    since = std::max(since, a.updated);
  return since;
}

Timestamp latest(const Series& series, Timestamp since = {}) {
  for (const auto& g : series.groups)
    since = latest(g.days, since);
  return since;
}

// Rounds up: 40 posts give 59 / 20 = 2 pages, 41 give 60 / 20 = 3, and none give 0.
int page_count(std::size_t posts) { return static_cast<int>((posts + kPostsPerPage - 1) / kPostsPerPage); }

class Planner {
 public:
  explicit Planner(const SiteContent& site) : site_(site) {}

  std::vector<OutputPage> run() {
    OutputPage home = base(PageKind::home, "index.html", "/", site_.site_title());
    // Replaces the title from base(), which would name the site twice.
    home.title = site_.site_title() + "   ";
    home.updated = format_article_timestamp(site_.home_updated);
    home.description = site_.motto;
    home.keywords = site_.keywords;
    // Set by hand, since the home page has no article to take its kinds from.
    home.block_kinds = {"paragraph", "list"};
    pages_.push_back(std::move(home));
    lessons();
    hymns();
    // A member is not moved on return by itself. The planner is spent afterwards.
    return std::move(pages_);
  }

 private:
  OutputPage base(PageKind kind, std::string path, std::string address, std::string name) const {
    OutputPage page;
    page.kind = kind;
    page.path = std::move(path);
    page.address = std::move(address);
    page.name = std::move(name);
    page.title = page_title(page.name, 1, site_);
    return page;
  }

  // A list page followed by its pagination pages (`carried`: the page numbers that exist).
  void list_pages(OutputPage first, std::size_t posts, const std::vector<int>& carried) {
    // Counts posts and not the items shown: a series page lists its groups, yet its pagination
    // follows the number of days.
    const int total = page_count(posts);
    // The path must end in "index.html"; "zelk/index.html" leaves "zelk/" for the numbered pages.
    const std::string folder = first.path.substr(0, first.path.size() - std::string("index.html").size());
    const std::string category = first.address;
    // Page 1 is linked with a closing slash, "/zelk/", which site_addresses also accepts; the
    // others have none.
    auto href_of = [&category](int k) { return k == 1 ? category + "/" : category + "/page/" + std::to_string(k); };
    std::vector<OutputPage> copies;
    for (const int k : carried) {
      // Copies are made while `first` is still whole, as it is moved into the plan before them.
      // What the caller set on it, such as items and menu position, is carried along.
      OutputPage page = first;
      page.page_number = k;
      page.pagination = paginate(k, total, href_of);
      page.title = page_title(page.name, k, site_);
      page.path = folder + "page/" + std::to_string(k) + "/index.html";
      page.address = category + "/page/" + std::to_string(k);
      copies.push_back(std::move(page));
    }
    first.pagination = paginate(1, total, href_of);
    pages_.push_back(std::move(first));
    for (auto& page : copies)
      pages_.push_back(std::move(page));
  }

  void lessons() {
    std::size_t days = 0;
    Timestamp newest;
    for (const auto& s : site_.series) {
      for (const auto& g : s.groups)
        days += g.days.size();
      newest = latest(s, newest);
    }
    OutputPage section = base(PageKind::lessons, "zelk/index.html", "/zelk", site_.lessons_name);
    section.updated = format_list_timestamp(newest);
    for (const auto& s : site_.series)
      section.items.push_back({"/zelk/" + s.slug, s.name, false});
    // The first five pages of the section's listing and its last are carried; the others
    // are linked only from the hidden pagination.
    std::vector<int> carried;
    const int total = page_count(days);
    for (int k = 2; k <= total; ++k) {
      // With 9 pages this gives 2, 3, 4, 5 and 9. A last page of 5 or less is added once, and with
      // one page nothing is.
      if (k <= 5 || k == total) carried.push_back(k);
    }
    list_pages(section, days, carried);
    for (const auto& s : site_.series)
      series(s);
  }

  void series(const Series& s) {
    const std::string address = "/zelk/" + s.slug;
    OutputPage page = base(PageKind::series, "zelk/" + s.slug + "/index.html", address, s.name);
    page.updated = format_list_timestamp(latest(s));
    // Set before list_pages() so that the numbered copies mark the same menu entry.
    page.menu = {s.slug, {}, 0};
    std::size_t days = 0;
    for (const auto& g : s.groups) {
      page.items.push_back({address + "/" + g.slug, g.name, false});
      days += g.days.size();
    }
    std::vector<int> carried;
    // Unlike the section above, a series carries all its numbered pages.
    for (int k = 2; k <= page_count(days); ++k)
      carried.push_back(k);
    list_pages(page, days, carried);
    for (const auto& g : s.groups)
      group(s, g);
  }

  void group(const Series& s, const LessonGroup& g) {
    const std::string address = "/zelk/" + s.slug + "/" + g.slug;
    OutputPage page = base(PageKind::group, "zelk/" + s.slug + "/" + g.slug + "/index.html", address, g.name);
    page.updated = format_list_timestamp(latest(g.days));
    page.menu = {s.slug, g.slug, 0};
    for (const auto& d : g.days)
      page.items.push_back({address + "/" + std::to_string(d.id) + ".html", d.name, true});
    // The {1} adds one copy under page/1/, with the same title as the first page.
    list_pages(page, g.days.size(), {1});
    for (const auto& d : g.days) {
      OutputPage day = article(PageKind::day, d, address);
      // article() leaves the menu position empty, so it is filled in here; hymn pages keep it
      // empty and mark no entry.
      day.menu = {s.slug, g.slug, d.id};
      pages_.push_back(std::move(day));
    }
  }

  void hymns() {
    Timestamp newest;
    for (const auto& c : site_.collections)
      newest = latest(c.hymns, newest);
    OutputPage section = base(PageKind::hymns, "shige/index.html", "/shige", site_.hymns_name);
    section.updated = format_list_timestamp(newest);
    for (const auto& c : site_.collections)
      section.items.push_back({"/shige/" + c.slug, c.name, false});
    // Added directly, so this section has neither pagination nor numbered copies.
    pages_.push_back(std::move(section));
    for (const auto& c : site_.collections) {
      const std::string address = "/shige/" + c.slug;
      OutputPage page = base(PageKind::collection, "shige/" + c.slug + "/index.html", address, c.name);
      page.updated = format_list_timestamp(latest(c.hymns));
      for (const auto& h : c.hymns)
        page.items.push_back({address + "/" + std::to_string(h.id) + ".html", h.name, true});
      list_pages(page, c.hymns.size(), {1});
      for (const auto& h : c.hymns)
        pages_.push_back(article(PageKind::hymn, h, address));
    }
  }

  OutputPage article(PageKind kind, const Article& a, const std::string& folder_address) const {
    const std::string address = folder_address + "/" + std::to_string(a.id) + ".html";
    // The path is the address without its leading slash, which makes it relative to the output
    // folder.
    OutputPage page = base(kind, address.substr(1), address, a.name);
    // Points into the content, so the article lists must not grow or move while the plan is in
    // use.
    page.article = &a;
    page.updated = format_article_timestamp(a.updated);
    page.description = description_of(a.body.text);
    page.block_kinds = a.body.block_kinds;
    return page;
  }

  const SiteContent& site_;
  std::vector<OutputPage> pages_;
};

}  // namespace

std::vector<OutputPage> plan_pages(const SiteContent& site) { return Planner(site).run(); }

std::set<std::string> site_addresses(const std::vector<OutputPage>& pages) {
  std::set<std::string> addresses;
  for (const auto& page : pages) {
    addresses.insert(page.address);
    // A list page may be linked in either form, "/zelk" or "/zelk/"; an article has just its one
    // address.
    if (page.is_list()) addresses.insert(page.address + "/");
  }
  return addresses;
}

}  // namespace quenlor::gen
