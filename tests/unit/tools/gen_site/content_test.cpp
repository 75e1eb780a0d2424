/*
 * Builds a small content tree in a temporary folder, loads it, and checks what the site generator
 * makes of it: the page plan, the calendar, the menu and the written output. Each test starts from
 * a valid tree made by the fixture and changes only what it is about. Faulty content has to stop
 * with a ContentError that names the place and the reason, so those tests compare message text.
 * The tree's folder names, ids and weekday order depend on each other, and a change to the fixture
 * shifts the expected counts and messages.
 */
#include "calendar.hpp"
#include "content.hpp"
#include "error.hpp"
#include "menu.hpp"
#include "output.hpp"
#include "site_pages.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace quenlor::gen;

const OutsideBases bases{{"maker", "https://www.example.com"}, {"notes", "https://notes.example.org"}};

// Creates missing folders and replaces a file that is already there, which lets a test damage or
// date the valid tree by writing over one file.
void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string day_page(const std::string& name) {
  return "<!--\nname: " + name + "\nupdated: 2031-03-02 08:15:00\n-->\n<h2>📖纲目</h2>\n<p>一段文字。</p>\n";
}

// The date goes in unchecked, so that tests can also pass days that do not exist or are not
// Mondays.
std::string dated_group(const std::string& start) {
  return R"({"title": "题", "start": ")" + start + R"(", "hymn": {"href": "/shige/dabenshige/900.html"}})";
}

// A small valid content tree: two series (one group each, the second with two) and one hymn.
class ContentTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random suffix gives each fixture a folder of its own, so runs at the same time do not
    // overwrite each other.
    root_ = fs::temp_directory_path() / ("gen_site_test_" + std::to_string(std::random_device{}()));
    put(root_ / "site.json", R"({"product": "Quenlor", "tagline": "读", "motto": "光", "keywords": "a,b",
      "updated": "2031-01-01 00:00:00", "menu_links": [{"name": "旧", "href": "notes:/old"}],
      "home_links": [{"name": "更早", "href": "notes:/earlier"}]})");
    put(root_ / "zelk/section.json", R"({"name": "信息"})");
    // The third argument is the id of the group's Monday page. The ranges 100 to 105, 200 to 205
    // and 300 to 305 do not overlap, because a repeated content id is refused.
    add_group("2031-01ab", 1, 100);
    add_group("2031-02cd", 1, 200);
    add_group("2031-02cd", 2, 300);
    put(root_ / "shige/section.json", R"({"name": "诗歌", "collections": ["dabenshige"]})");
    put(root_ / "shige/dabenshige/collection.json", R"({"name": "大本诗歌", "letter": "D"})");
    // This is the page that the groups' hymn links point to. Its name starts with D, the letter
    // set for its collection.
    put(root_ / "shige/dabenshige/900.html",
        "<!--\nname: D1 清晨\nupdated: 2031-01-02 00:00:00\n-->\n<p><em>1</em>歌</p>");
  }
  void TearDown() override { fs::remove_all(root_); }

  void add_group(const std::string& series, int number, int first_id) {
    // The first seven characters drop the code from the folder name: "2031-01ab" gives "2031-01
    // 聚会".
    put(root_ / "zelk" / series / "series.json", R"({"name": ")" + series.substr(0, 7) + R"( 聚会"})");
    // The number is padded with a fixed zero, so it must stay below 10: series "2031-02cd" and
    // number 2 give "2031-02cd-02".
    const std::string slug = series + "-0" + std::to_string(number);
    put(root_ / "zelk" / series / slug / "group.json",
        R"({"title": "题", "hymn": {"href": "/shige/dabenshige/900.html"}})");
    // The order matters: the loader expects the six pages, sorted by id, to be named Monday to
    // Saturday.
    const char* days[] = {"周一", "周二", "周三", "周四", "周五", "周六"};
    for (int d = 0; d < 6; ++d) {
      put(root_ / "zelk" / series / slug / (std::to_string(first_id + d) + ".html"),
          day_page(std::string(days[d]) + "（题）"));
    }
  }

  // An empty result means that the tree loaded without complaint, which fails the search for a
  // message in the caller. Exceptions of other types are not caught and fail the test by
  // themselves.
  std::string load_error() {
    try {
      load_content(root_.string(), bases);
    } catch (const ContentError& e) {
      return e.what();
    }
    return "";
  }

  fs::path root_;
};

TEST_F(ContentTree, LoadsAndPlansEveryPageKind) {
  const SiteContent site = load_content(root_.string(), bases);
  ASSERT_EQ(site.series.size(), 2u);
  // The name is put together from the number in the folder name, 02, and the title in group.json.
  EXPECT_EQ(site.series[1].groups[1].name, "第02篇（题）");
  EXPECT_EQ(site.menu_links[0].href, "https://notes.example.org/old");
  const auto pages = plan_pages(site);
  std::map<PageKind, int> kinds;
  for (const auto& p : pages)
    ++kinds[p.kind];
  // home, section, 2 series (12 days each are under one listing page), 3 groups + copies, 18 days,
  // hymn section, one collection + copy, one hymn
  EXPECT_EQ(pages.size(), 1u + 1 + 2 + 6 + 18 + 1 + 2 + 1);
  EXPECT_EQ(kinds[PageKind::day], 18);
  // Three groups give six pages, because each is planned twice, once as a copy.
  EXPECT_EQ(kinds[PageKind::group], 6);
  EXPECT_EQ(pages[0].title, "Quenlor – 读   ");
  const auto day = std::find_if(pages.begin(), pages.end(), [](const auto& p) { return p.kind == PageKind::day; });
  EXPECT_EQ(day->path, "zelk/2031-01ab/2031-01ab-01/100.html");
  EXPECT_EQ(day->title, "周一（题） - Quenlor – 读");
  EXPECT_EQ(day->updated, "2031年03月02日 08:15:00");
  // The day pages' stamp is newer than those of site.json and the hymn. The section keeps it in
  // the raw form, while a day page shows it in Chinese form.
  EXPECT_EQ(pages[1].updated, "2031-03-02 08:15:00");  // the newest below the section
}

TEST_F(ContentTree, StopsWithFileAndReasonOnFaultyContent) {
  // The damage function gets the root of a fresh tree, and message is a part of the expected
  // error, not the whole text.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"a day missing", [](const fs::path& r) { fs::remove(r / "zelk/2031-01ab/2031-01ab-01/103.html"); },
       "2031-01ab-01: a lesson group holds exactly six day pages, found 5"},
      {"a seventh day",
       [](const fs::path& r) { put(r / "zelk/2031-01ab/2031-01ab-01/106.html", day_page("周六（题）")); }, "found 7"},
      {"duplicate id",
       [](const fs::path& r) {
         // Moving 205 to 105 keeps the group at six pages, so the count check passes and the clash
         // with page 105 of the first series is what gets reported.
         fs::rename(r / "zelk/2031-02cd/2031-02cd-01/205.html", r / "zelk/2031-02cd/2031-02cd-01/105.html");
       },
       "duplicate content id 105"},
      {"missing field",
       [](const fs::path& r) {
         put(r / "zelk/2031-01ab/2031-01ab-01/102.html", "<!--\nname: 周三（题）\n-->\n<p>x</p>");
       },
       "102.html: missing field \"updated\" in the header"},
      {"malformed fragment",
       [](const fs::path& r) {
         put(r / "zelk/2031-01ab/2031-01ab-01/102.html", day_page("周三（题）") + "<p><strong>x</p>");
       },
       "102.html: line 7: malformed fragment: <strong> is not closed or nested as written"},
      {"a script in a day page",
       [](const fs::path& r) {
         // HTML reads "<!-->" as a complete, empty comment, so the script after it is live markup.
         // A check that skips ahead to "-->" would miss it.
         put(r / "zelk/2031-01ab/2031-01ab-01/102.html", day_page("周三（题）") + "<!--><script>x()</script>-->");
       },
       "102.html: line 7: <script> is not allowed in content"},
      {"a javascript: link in site.json",
       [](const fs::path& r) {
         // The raw string needs its own delimiter because the text contains a closing parenthesis
         // followed by a quote, which would end a plain one.
         put(r / "site.json", R"json({"product": "Quenlor", "tagline": "读", "motto": "光", "keywords": "a,b",
           "updated": "2031-01-01 00:00:00", "menu_links": [{"name": "旧", "href": "javascript:alert(1)"}],
           "home_links": []})json");
       },
       "site.json: field \"href\": \"javascript:alert(1)\" is a javascript: address"},
      {"a data: link in site.json's home links",
       [](const fs::path& r) {
         // The address starts with a space, so the scheme has to be recognised behind leading
         // white space.
         put(r / "site.json", R"({"product": "Quenlor", "tagline": "读", "motto": "光", "keywords": "a,b",
           "updated": "2031-01-01 00:00:00", "menu_links": [],
           "home_links": [{"name": "x", "href": " data:text/html,x"}]})");
       },
       "site.json: field \"href\": \" data:text/html,x\" is a data: address"},
      {"a javascript: hymn link in group.json",
       [](const fs::path& r) {
         put(r / "zelk/2031-01ab/2031-01ab-01/group.json",
             R"json({"title": "题", "hymn": {"href": "JAVASCRIPT:open()", "label": "D1 x"}})json");
       },
       "group.json: field \"href\": \"JAVASCRIPT:open()\" is a javascript: address"},
      {"weekday out of order",
       [](const fs::path& r) { put(r / "zelk/2031-01ab/2031-01ab-01/102.html", day_page("周五（题）")); },
       "must be named \"周三（…）\" or \"（周三）…\""},
      {"bad series folder", [](const fs::path& r) { fs::rename(r / "zelk/2031-01ab", r / "zelk/2031-1ab"); },
       "a series folder is named YYYY-NNcode"},
      {"gap in lesson numbers",
       [](const fs::path& r) { fs::rename(r / "zelk/2031-02cd/2031-02cd-02", r / "zelk/2031-02cd/2031-02cd-03"); },
       "expected lesson group folder 2031-02cd-02"},
      {"bad time stamp",
       [](const fs::path& r) {
         // The stamp has the right shape but names 30 February, so checking the pattern alone
         // would let it through.
         put(r / "zelk/2031-01ab/2031-01ab-01/101.html",
             "<!--\nname: 周二（题）\nupdated: 2031-02-30 00:00:00\n-->\n<p>x</p>");
       },
       "time stamp \"2031-02-30 00:00:00\" is not a valid"},
      {"broken json", [](const fs::path& r) { put(r / "zelk/2031-02cd/series.json", "{\"name\": "); },
       "is not valid JSON"},
      {"non-numeric page", [](const fs::path& r) { put(r / "shige/dabenshige/a.html", "x"); },
       "page file names are a numeric content id"},
      {"start date that does not exist",
       [](const fs::path& r) { put(r / "zelk/2031-01ab/2031-01ab-01/group.json", dated_group("2031-02-30")); },
       "group.json: start date \"2031-02-30\" is not a valid YYYY-MM-DD"},
      {"start date on a Tuesday",
       [](const fs::path& r) { put(r / "zelk/2031-01ab/2031-01ab-01/group.json", dated_group("2031-03-04")); },
       "start date 2031-03-04 is no Monday"},
      {"misnamed hymn",
       [](const fs::path& r) {
         put(r / "shige/dabenshige/901.html", "<!--\nname: B2 歌\nupdated: 2031-01-02 00:00:00\n-->\n<p>x</p>");
       },
       "is named \"D\""},
  };
  for (const auto& c : cases) {
    // The tree is rebuilt for every case so that damage does not pile up and hide a later message.
    // SetUp picks a new folder, so root_ must be read after it. The last tree is removed by the
    // framework's own TearDown call.
    TearDown();
    SetUp();
    c.damage(root_);
    const std::string error = load_error();
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST_F(ContentTree, CalendarListsMondayToSaturdayOfDatedGroupsOnly) {
  // Only this group gets a date. It starts on a Monday whose week runs into the next year, from
  // 2031-12-29 to 2032-01-03, so adding days has to carry over both month and year.
  put(root_ / "zelk/2031-02cd/2031-02cd-02/group.json", dated_group("2031-12-29"));
  const auto calendar = nlohmann::json::parse(render_calendar(load_content(root_.string(), bases)));
  const auto& days = calendar.at("days");
  ASSERT_EQ(days.size(), 6u);
  EXPECT_EQ(days.at("2031-12-29").at("href"), "/zelk/2031-02cd/2031-02cd-02/300.html");
  EXPECT_EQ(days.at("2031-12-29").at("series"), "2031-02 聚会");
  EXPECT_EQ(days.at("2031-12-29").at("lesson"), "第02篇（题）");
  EXPECT_EQ(days.at("2032-01-03").at("day"), "周六（题）");
  EXPECT_EQ(days.at("2032-01-03").at("href"), "/zelk/2031-02cd/2031-02cd-02/305.html");
  // This is the Sunday after the group's Saturday, and no page belongs to it.
  EXPECT_FALSE(days.contains("2032-01-04"));

  // A group of another series now claims the same week. One date can lead to only one day page, so
  // this has to be an error.
  put(root_ / "zelk/2031-01ab/2031-01ab-01/group.json", dated_group("2031-12-29"));
  try {
    render_calendar(load_content(root_.string(), bases));
    // Reached only when nothing was thrown. Without it the test would pass if the clash went
    // unnoticed.
    ADD_FAILURE() << "two groups in one week were accepted";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("starts on 2031-12-29, the week of 2031-01ab-01 already"), std::string::npos)
        << e.what();
  }
}

TEST_F(ContentTree, ContentWithoutDatesHasAnEmptyCalendar) {
  const auto calendar = nlohmann::json::parse(render_calendar(load_content(root_.string(), bases)));
  // The "days" object is present even when empty; at() would throw if the key were left out.
  EXPECT_TRUE(calendar.at("days").empty());
}

TEST_F(ContentTree, MenuMarksThePageAndItsAncestors) {
  const SiteContent site = load_content(root_.string(), bases);
  const Menu menu(site);
  // Two series, three groups, 18 days and one more entry make 24.
  EXPECT_EQ(menu.entry_count(), 2u + 3 + 18 + 1);
  const std::string none = menu.render({});
  EXPECT_EQ(none.find("current-"), std::string::npos);
  // The closing quote in the search text keeps it to the series' own link, since group links go on
  // with a slash at that point.
  EXPECT_LT(none.find("/zelk/2031-02cd\""), none.find("/zelk/2031-01ab\""));  // newest first
  // The selection names the series, the group and the day id. The series must be marked as
  // ancestor, the group as direct parent, and the day as the current item.
  const std::string day = menu.render({"2031-02cd", "2031-02cd-02", 302});
  EXPECT_NE(day.find("menu-item-type-taxonomy menu-item-object-category current-post-ancestor current-menu-ancestor "
                     "menu-item-has-children"),
            std::string::npos);
  EXPECT_NE(day.find("current-post-ancestor current-menu-ancestor current-menu-parent current-post-parent "
                     "menu-item-has-children"),
            std::string::npos);
  EXPECT_NE(day.find("menu-item-object-post current-menu-item menu-item-"), std::string::npos);
  EXPECT_NE(day.find("href=\"/zelk/2031-02cd/2031-02cd-02/302.html\" aria-current=\"page\""), std::string::npos);
  // The first and last positions are equal only if the mark occurs once, and the check above has
  // shown that it is there.
  EXPECT_EQ(day.find("aria-current"), day.rfind("aria-current"));
  // Id 0 selects no day, so the group itself is the current item and its series moves up from
  // ancestor to parent.
  const std::string group = menu.render({"2031-02cd", "2031-02cd-01", 0});
  EXPECT_NE(group.find("current-category-ancestor current-menu-ancestor current-menu-parent current-category-parent"),
            std::string::npos);
  EXPECT_NE(group.find("href=\"/zelk/2031-02cd/2031-02cd-01\" aria-current=\"page\""), std::string::npos);
}

TEST_F(ContentTree, OutputRewritesOnlyChangedFilesAndRemovesWhatIsNoLongerMade) {
  const fs::path out = root_ / "out";
  const std::string manifest = (root_ / "manifest").string();
  {
    // The block ends the first run before the second begins, so the second knows the earlier files
    // only from the manifest and the folder. The manifest lies outside the output folder.
    SiteOutput first(out.string(), manifest);
    EXPECT_TRUE(first.write("a/index.html", "A"));
    EXPECT_TRUE(first.write("b/c/index.html", "B"));
    EXPECT_EQ(first.finish(), 0u);
  }
  const auto stamp = fs::last_write_time(out / "a/index.html");
  SiteOutput second(out.string(), manifest);
  // False means that the content was the same and nothing was written. The unchanged time stamp
  // below confirms it.
  EXPECT_FALSE(second.write("a/index.html", "A"));
  // The second run never wrote "b/c/index.html", so finish removes that one file and counts it.
  // The emptied folders "b/c" and "b" go too, but are not counted.
  EXPECT_EQ(second.finish(), 1u);
  EXPECT_EQ(fs::last_write_time(out / "a/index.html"), stamp);
  EXPECT_FALSE(fs::exists(out / "b"));
}

}  // namespace
