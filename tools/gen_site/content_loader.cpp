/*
 * Reads the content folder into a SiteContent, checking as it goes, and throws at the first fault,
 * so a caller never sees a half-filled site. load_content reads site.json, then the lesson series,
 * then the hymn collections. Both kinds of page pass through load_articles and load_article and
 * share one IdRegister, which is what makes ids unique across the two. The small field helpers
 * check a value before they return it, so the loaders use their results without testing them
 * again.
 */
#include "content.hpp"
#include "content_policy.hpp"
#include "error.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace quenlor::gen {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string read_text(const fs::path& path) {
  // Binary mode keeps line endings and bytes as they are in the file, on Windows too.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentError(path.string(), "cannot be read");
  std::ostringstream out;
  // For an empty file this sets the fail bit on out, which is harmless: str() still gives an empty
  // text.
  out << in.rdbuf();
  return out.str();
}

// Arrays and bare values are refused as well, so callers can use find and contains on the result
// at once. The parser's own message is kept, behind the file's path.
json read_json(const fs::path& path) {
  if (!fs::is_regular_file(path)) throw ContentError(path.string(), "is missing");
  try {
    json value = json::parse(read_text(path));
    if (!value.is_object()) throw ContentError(path.string(), "must hold a JSON object");
    return value;
  } catch (const json::exception& e) {
    throw ContentError(path.string(), std::string("is not valid JSON: ") + e.what());
  }
}

// The result is never empty, but a text of blanks alone passes.
std::string text_field(const json& object, const char* key, const fs::path& file) {
  const auto it = object.find(key);
  if (it == object.end()) throw ContentError(file.string(), std::string("missing field \"") + key + "\"");
  if (!it->is_string() || it->get<std::string>().empty()) {
    throw ContentError(file.string(), std::string("field \"") + key + "\" must be a non-empty text");
  }
  return it->get<std::string>();
}

Timestamp timestamp_field(const std::string& text, const std::string& file) {
  const auto parsed = parse_timestamp(text);
  if (!parsed) throw ContentError(file, "time stamp \"" + text + "\" is not a valid YYYY-MM-DD HH:MM:SS");
  return *parsed;
}

// A directory iterator gives entries in no set order; sorting makes each run load the same
// sequence, and load_series relies on it to count its folders.
std::vector<fs::path> sorted_entries(const fs::path& folder, bool directories) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (directories ? entry.is_directory() : entry.is_regular_file()) entries.push_back(entry.path());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Every article's numeric id from its file name, checked to be unique over the whole site.
class IdRegister {
 public:
  std::uint64_t take(const fs::path& file) {
    const std::string stem = file.stem().string();
    // With at most 15 digits stoull can't overflow. A leading zero is refused because "12" and
    // "012" would be two files with one id. The empty check comes before stem[0] is read.
    if (file.extension() != ".html" || stem.empty() || stem.size() > 15 ||
        stem.find_first_not_of("0123456789") != std::string::npos || stem[0] == '0') {
      throw ContentError(file.string(), "page file names are a numeric content id and \".html\"");
    }
    const std::uint64_t id = std::stoull(stem);
    // On a repeat, emplace keeps the first file, so the message can name both.
    const auto [it, inserted] = seen_.emplace(id, file.string());
    if (!inserted) throw ContentError(file.string(), "duplicate content id " + stem + " (also " + it->second + ")");
    return id;
  }

 private:
  std::map<std::uint64_t, std::string> seen_;
};

Article load_article(const fs::path& file, IdRegister& ids, const OutsideBases& bases) {
  Article article;
  article.file = file.string();
  // Taken before the file is read, so a wrongly named page is reported for its name and not for
  // its content.
  article.id = ids.take(file);
  const PageSource source = split_page_source(read_text(file), article.file);
  // Once both are known to be there and not empty, the at() calls below can't throw.
  for (const char* key : {"name", "updated"}) {
    if (!source.fields.contains(key) || source.fields.at(key).empty()) {
      throw ContentError(article.file, std::string("missing field \"") + key + "\" in the header");
    }
  }
  article.name = source.fields.at("name");
  article.updated = timestamp_field(source.fields.at("updated"), article.file);
  article.body = process_body(source.body, bases, article.file, source.body_line);
  // Judged on the text process_body leaves, not on the raw body.
  if (article.body.text.find_first_not_of(" \n\t\r") == std::string::npos) {
    throw ContentError(article.file, "the page has no text");
  }
  return article;
}

std::vector<Article> load_articles(const fs::path& folder, IdRegister& ids, const OutsideBases& bases) {
  std::vector<Article> articles;
  for (const auto& file : sorted_entries(folder, false)) {
    // group.json and collection.json lie beside the pages. Any other regular file that isn't a
    // page is not skipped: it fails in IdRegister.
    if (file.extension() == ".json") continue;
    articles.push_back(load_article(file, ids, bases));
  }
  // Sorting by path is sorting by text, which puts "10.html" before "9.html". check_day_names
  // needs the order of the numbers.
  std::sort(articles.begin(), articles.end(), [](const Article& a, const Article& b) { return a.id < b.id; });
  return articles;
}

// A link the generator writes into pages from a JSON file: expanded, and checked as content's are.
std::string link_field(const json& object, const char* key, const fs::path& file, const OutsideBases& bases) {
  // Expanded first, so the policy judges the address that will stand in the page and not its short
  // form.
  std::string href = expand_address(text_field(object, key, file), bases);
  if (const auto reason = refused_address(href)) {
    throw ContentError(file.string(), std::string("field \"") + key + "\": " + *reason);
  }
  return href;
}

// The list must be there, but it may be empty; the entries keep the order of the file.
std::vector<OutsideLink> outside_links(const json& site, const char* key, const fs::path& file,
                                       const OutsideBases& bases) {
  std::vector<OutsideLink> links;
  const auto it = site.find(key);
  if (it == site.end() || !it->is_array())
    throw ContentError(file.string(), std::string("missing list \"") + key + "\"");
  for (const auto& item : *it) {
    if (!item.is_object()) throw ContentError(file.string(), std::string("entries of \"") + key + "\" are objects");
    links.push_back({text_field(item, "name", file), link_field(item, "href", file, bases)});
  }
  return links;
}

// Expects the days in ascending id. If Tuesday's page has the lowest id, it stands at index 0,
// where "周一" is wanted, and the load fails.
void check_day_names(const LessonGroup& group, const std::string& folder) {
  static constexpr const char* weekdays[] = {"周一", "周二", "周三", "周四", "周五", "周六"};
  // Must come first: the loop below reads indexes 0 to 5 without asking the size.
  if (group.days.size() != 6) {
    throw ContentError(folder,
                       "a lesson group holds exactly six day pages, found " + std::to_string(group.days.size()));
  }
  for (std::size_t i = 0; i < 6; ++i) {
    const std::string day = weekdays[i];
    const std::string& name = group.days[i].name;
    if (!name.starts_with(day + "（") && !name.starts_with("（" + day + "）")) {
      throw ContentError(group.days[i].file, "day " + std::to_string(i + 1) +
                                                 " (ids rise from Monday) must be named \"" + day + "（…）\" or \"（" +
                                                 day + "）…\", not \"" + name + "\"");
    }
  }
}

// A lesson group's first day of reading: the Monday of its week.
CalendarDate start_field(const json& group, const fs::path& file) {
  const std::string text = text_field(group, "start", file);
  const auto date = parse_date(text);
  if (!date) throw ContentError(file.string(), "start date \"" + text + "\" is not a valid YYYY-MM-DD");
  // render_calendar counts the days on from this date and compares groups by it, so any other
  // weekday would shift the pages and let weeks overlap unseen.
  if (!is_monday(*date)) throw ContentError(file.string(), "start date " + text + " is no Monday");
  return *date;
}

Series load_series(const fs::path& folder, IdRegister& ids, const OutsideBases& bases) {
  // Compiled once for all series. regex_match must cover the whole name, so nothing may follow the
  // letters.
  static const std::regex slug_form("[0-9]{4}-[0-9]{2}[a-z]+");
  Series series;
  series.slug = folder.filename().string();
  if (!std::regex_match(series.slug, slug_form)) {
    throw ContentError(folder.string(), "a series folder is named YYYY-NNcode (code in lower-case letters)");
  }
  const fs::path meta = folder / "series.json";
  series.name = text_field(read_json(meta), "name", meta);
  // The slug form ensures at least 8 characters, so the cut is whole: "1234-05ab" gives "1234-05",
  // and the name must begin with "1234-05 ".
  if (!series.name.starts_with(series.slug.substr(0, 7) + " ")) {
    throw ContentError(meta.string(), "the series name begins with \"" + series.slug.substr(0, 7) + " \"");
  }
  int expected = 1;
  for (const auto& group_folder : sorted_entries(folder, true)) {
    LessonGroup group;
    group.slug = group_folder.filename().string();
    // Pads to two digits: 3 becomes "03", 12 stays "12". The padding makes text order equal number
    // order up to 99, so a gap or a stray folder shows as a mismatch at the first wrong place.
    const std::string number = (expected < 10 ? "0" : "") + std::to_string(expected);
    if (group.slug != series.slug + "-" + number) {
      throw ContentError(group_folder.string(), "expected lesson group folder " + series.slug + "-" + number +
                                                    " (numbered from 01 without gaps)");
    }
    group.number = number;
    const fs::path group_meta = group_folder / "group.json";
    const json data = read_json(group_meta);
    group.title = text_field(data, "title", group_meta);
    group.name = "第" + group.number + "篇（" + group.title + "）";
    const auto hymn = data.find("hymn");
    if (hymn == data.end() || !hymn->is_object()) throw ContentError(group_meta.string(), "missing object \"hymn\"");
    group.hymn.href = link_field(*hymn, "href", group_meta, bases);
    // Optional, and left empty when absent; when present it must hold text.
    if (hymn->contains("label")) group.hymn.label = text_field(*hymn, "label", group_meta);
    // A group without a start stays undated, and the calendar leaves it out.
    if (data.contains("start")) group.start = start_field(data, group_meta);
    group.days = load_articles(group_folder, ids, bases);
    check_day_names(group, group_folder.string());
    series.groups.push_back(std::move(group));
    ++expected;
  }
  if (series.groups.empty()) throw ContentError(folder.string(), "a series holds at least one lesson group");
  return series;
}

}  // namespace

SiteContent load_content(const std::string& root_text, const OutsideBases& bases) {
  const fs::path root(root_text);
  if (!fs::is_directory(root)) throw ContentError(root_text, "is not a content folder");
  // Checked up front, because maker_url below uses the result of find without a test.
  if (!bases.contains("maker")) throw ContentError(root_text, "the maker's home page address is not set");
  IdRegister ids;
  SiteContent site;
  const fs::path site_file = root / "site.json";
  const json site_data = read_json(site_file);
  site.product = text_field(site_data, "product", site_file);
  site.tagline = text_field(site_data, "tagline", site_file);
  site.motto = text_field(site_data, "motto", site_file);
  site.keywords = text_field(site_data, "keywords", site_file);
  site.home_updated = timestamp_field(text_field(site_data, "updated", site_file), site_file.string());
  site.menu_links = outside_links(site_data, "menu_links", site_file, bases);
  site.home_links = outside_links(site_data, "home_links", site_file, bases);
  // The slash is added here, so the base is expected without one at its end.
  site.maker_url = bases.find("maker")->second + "/";

  const fs::path lessons = root / "zelk";
  site.lessons_name = text_field(read_json(lessons / "section.json"), "name", lessons / "section.json");
  // Ascending folder names put the oldest series first, as the slug begins with the year.
  for (const auto& folder : sorted_entries(lessons, true))
    site.series.push_back(load_series(folder, ids, bases));
  if (site.series.empty()) throw ContentError(lessons.string(), "holds no series");

  const fs::path hymns = root / "shige";
  const json hymn_section = read_json(hymns / "section.json");
  site.hymns_name = text_field(hymn_section, "name", hymns / "section.json");
  const auto order = hymn_section.find("collections");
  if (order == hymn_section.end() || !order->is_array()) {
    throw ContentError((hymns / "section.json").string(), "missing list \"collections\" (folder names in list order)");
  }
  // The list decides both order and presence: a folder it doesn't name is not loaded, and one it
  // names must have a collection.json.
  for (const auto& slug : *order) {
    if (!slug.is_string()) throw ContentError((hymns / "section.json").string(), "\"collections\" lists folder names");
    HymnCollection collection;
    collection.slug = slug.get<std::string>();
    const fs::path folder = hymns / collection.slug;
    const fs::path meta = folder / "collection.json";
    const json data = read_json(meta);
    collection.name = text_field(data, "name", meta);
    collection.letter = text_field(data, "letter", meta);
    collection.hymns = load_articles(folder, ids, bases);
    for (const auto& hymn : collection.hymns) {
      if (!hymn.name.starts_with(collection.letter)) {
        throw ContentError(hymn.file, "a hymn of " + collection.slug + " is named \"" + collection.letter +
                                          "\", its number and its first line");
      }
    }
    site.collections.push_back(std::move(collection));
  }
  return site;
}

}  // namespace quenlor::gen
