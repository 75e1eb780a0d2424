/*
 * Reads all templates and styles at construction and renders the home directory once, then fills
 * the page template for each page asked for. A page passes through as a tree of template data:
 * head fields, styles, the menu with its markers, and either list items or a body. Rendering
 * changes no member, so pages can be rendered in any order.
 */
#include "renderer.hpp"

#include "error.hpp"
#include "text.hpp"

#include <kainjow/mustache.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quenlor::gen {
namespace {

namespace km = kainjow::mustache;

// The content block kinds that bring their own inline style block, in the order they appear.
constexpr const char* kBlockKinds[] = {"paragraph", "heading", "list", "details", "audio", "image", "video"};

// Validity is asked twice, because the first check finds parse errors and the second those that
// arise while rendering. `file` serves only the message.
std::string render_checked(const std::string& text, const km::data& data, const std::string& file) {
  km::mustache tmpl(text);
  if (!tmpl.is_valid()) throw ContentError(file, "template does not parse: " + tmpl.error_message());
  std::string out = tmpl.render(data);
  if (!tmpl.is_valid()) throw ContentError(file, "template failed: " + tmpl.error_message());
  return out;
}

// Exactly one of the five flags is true for each item, which lets the template choose the markup
// by flag. Prev, next and dots carry the number 0.
km::data pagination_data(const std::vector<PaginationItem>& items) {
  km::data list{km::data::type::list};
  for (const auto& item : items) {
    km::data entry;
    entry.set("href", item.href);
    entry.set("number", std::to_string(item.number));
    entry.set("prev", item.kind == PaginationItem::Kind::prev);
    entry.set("current", item.kind == PaginationItem::Kind::current);
    entry.set("link", item.kind == PaginationItem::Kind::number);
    entry.set("dots", item.kind == PaginationItem::Kind::dots);
    entry.set("next", item.kind == PaginationItem::Kind::next);
    list << entry;
  }
  return list;
}

}  // namespace

// Keeps references to the site and the bases, so both must outlive the renderer.
Renderer::Renderer(const std::string& template_folder, const SiteContent& site, const OutsideBases& bases)
    : folder_(template_folder), site_(site), bases_(bases), menu_(site) {
  page_template_ = load("page.mustache");
  home_template_ = load("home.mustache");
  styles_["wp-img-auto-sizes-contain"] = load("styles/wp-img-auto-sizes-contain.css");
  styles_["global-styles"] = load("styles/global-styles.css");
  // Loaded for every kind, used or not, so a missing style fails here and add_style finds each id
  // later.
  for (const char* kind : kBlockKinds) {
    const std::string id = std::string("wp-block-") + kind;
    styles_[id] = load("styles/" + id + ".css");
  }
  // Comes last, as it needs the home template loaded above.
  home_html_ = home_body();
}

std::string Renderer::load(const std::string& name) const {
  const std::filesystem::path path = std::filesystem::path(folder_) / name;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentError(path.string(), "template is missing");
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Lists the series in reverse, as the menu does, so both show the same order.
std::string Renderer::home_body() const {
  const auto notes = bases_.find("notes");
  km::data series_list{km::data::type::list};
  for (auto series = site_.series.rbegin(); series != site_.series.rend(); ++series) {
    km::data s;
    s.set("name", series->name);
    s.set("href", "/zelk/" + series->slug);
    km::data groups{km::data::type::list};
    for (const auto& group : series->groups) {
      km::data g;
      g.set("name", group.name);
      g.set("href", "/zelk/" + series->slug + "/" + group.slug);
      g.set("hymn_href", group.hymn.href);
      std::string label = group.hymn.label;
      // A hymn on the site itself can lend its name as the label. The address is built just as the
      // page plan builds it, such as "/shige/", the collection's slug and "/12.html", so the two
      // must stay alike. When nothing matches, the label stays empty and the error below is
      // raised.
      if (label.empty() && group.hymn.href.starts_with("/")) {
        for (const auto& collection : site_.collections) {
          for (const auto& hymn : collection.hymns) {
            if (group.hymn.href == "/shige/" + collection.slug + "/" + std::to_string(hymn.id) + ".html") {
              label = hymn.name;
            }
          }
        }
      }
      if (label.empty()) throw ContentError(group.days.front().file, "the lesson group's hymn link has no label");
      g.set("hymn_label", "第" + group.number + "篇 • 诗歌（" + label + "）");
      const bool outside = is_outside_address(group.hymn.href);
      // Compares with the full base address; without a notes base no link counts as one. Only
      // these links open in a new tab, other outside links do not.
      const bool to_notes = notes != bases_.end() && group.hymn.href.starts_with(notes->second);
      g.set("hymn_target", to_notes ? "_blank" : "_self");
      g.set("hymn_outside", outside);
      groups << g;
    }
    s.set("groups", groups);
    series_list << s;
  }
  km::data links{km::data::type::list};
  for (const auto& link : site_.home_links) {
    km::data l;
    l.set("name", link.name);
    l.set("href", link.href);
    links << l;
  }
  km::data data;
  data.set("series", series_list);
  data.set("links", links);
  return render_checked(home_template_, data, folder_ + "/home.mustache");
}

std::string Renderer::render(const OutputPage& page) const {
  km::data data;
  data.set("title", page.title);
  data.set("keywords", page.keywords);
  data.set("description", page.description);
  km::data styles{km::data::type::list};
  // Looks up with at(), so an id that the constructor did not load throws.
  auto add_style = [&](const std::string& id) {
    km::data style;
    style.set("id", id + "-inline-css");
    style.set("css", styles_.at(id));
    styles << style;
  };
  add_style("wp-img-auto-sizes-contain");
  // Goes by the order of the table and not of the page's set, which is sorted by name. Order
  // matters, as later CSS rules win over equally specific earlier ones.
  for (const char* kind : kBlockKinds) {
    if (page.block_kinds.contains(kind)) add_style(std::string("wp-block-") + kind);
  }
  add_style("global-styles");
  data.set("styles", styles);
  data.set("menu", menu_.render(page.menu));
  data.set("motto", site_.motto);
  data.set("maker_url", site_.maker_url);
  data.set("name", page.name);
  data.set("name_fragment", percent_encode(page.name, true));
  data.set("address", page.address);
  data.set("updated", page.updated);
  if (page.is_list()) {
    data.set("list", true);
    km::data items{km::data::type::list};
    for (const auto& item : page.items) {
      km::data entry;
      entry.set("href", item.href);
      entry.set("name", item.name);
      entry.set("titled", item.titled);
      items << entry;
    }
    data.set("items", items);
    data.set("pagination", pagination_data(page.pagination));
  } else {
    data.set("list", false);
    // A page that is no list and has no article receives the home directory.
    data.set("body", page.article ? page.article->body.html : home_html_);
  }
  return render_checked(page_template_, data, folder_ + "/page.mustache");
}

}  // namespace quenlor::gen
