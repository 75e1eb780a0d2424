/*
 * Decides what markup content may hold by looking names up in fixed tables and testing values. The
 * element and attribute checks compare names exactly as given, so callers pass them in lower case.
 * A value goes through refused_value, which hands address attributes on to refused_address and
 * tests target and style itself. Both return the reason as text for an error message, or nothing
 * when the value may stand. The tables are constant, so the checks can run in any order.
 */
#include "content_policy.hpp"

#include "util/url.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace quenlor::gen {
namespace {

constexpr std::string_view kElements[] = {
    "a",  "audio", "b",      "blockquote", "br",     "details", "div",     "em",  "figcaption", "figure", "h1",
    "h2", "h3",    "h4",     "h5",         "h6",     "hr",      "i",       "img", "li",         "mark",   "ol",
    "p",  "s",     "source", "span",       "strong", "sub",     "summary", "sup", "u",          "ul",     "video"};

constexpr std::string_view kGlobalAttributes[] = {"class", "id", "style", "title", "lang", "dir"};

struct ElementAttributes {
  std::string_view element;
  // Nine is the length of the longest row, that of video; a longer row needs a larger array.
  // Shorter rows are filled up with empty views.
  std::array<std::string_view, 9> attributes;
};
constexpr ElementAttributes kElementAttributes[] = {
    {"a", {"href", "target", "rel"}},
    {"img", {"src", "alt", "decoding", "loading", "width", "height"}},
    {"audio", {"src", "controls", "preload", "loop", "muted"}},
    {"video", {"src", "controls", "preload", "loop", "muted", "poster", "width", "height", "playsinline"}},
    {"source", {"src", "type"}},
    {"details", {"open"}},
    {"ol", {"start", "reversed", "type"}},
    {"li", {"value"}},
};

constexpr std::string_view kAddressAttributes[] = {"href", "src", "poster"};
// Schemes an address may end up with: the site's own (relative addresses), the web's, mail.
constexpr std::string_view kSchemes[] = {"quenlor", "http", "https", "mailto"};
// Style text that could fetch or run something, or hide such a thing behind an escape.
constexpr std::string_view kStyleRefused[] = {"\\", "url(", "image-set(", "expression(", "@"};

template <typename List>
bool contains(const List& list, std::string_view item) {
  return std::find(std::begin(list), std::end(list), item) != std::end(list);
}

std::string lower(std::string_view text) {
  std::string out(text);
  // Only A to Z change, whatever the locale, so the bytes of UTF-8 text pass through untouched.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

const util::Url& site_base() {
  static const util::Url base = util::parse_url("quenlor://localhost/").value();
  return base;
}

}  // namespace

bool is_allowed_element(std::string_view element) { return contains(kElements, element); }

bool is_allowed_attribute(std::string_view element, std::string_view attribute) {
  if (contains(kGlobalAttributes, attribute)) return true;
  for (const auto& entry : kElementAttributes) {
    // The first row for the element decides. The test for an empty name is needed because the
    // filler entries of short rows are empty views and would match it.
    if (entry.element == element) return !attribute.empty() && contains(entry.attributes, attribute);
  }
  return false;
}

bool is_address_attribute(std::string_view attribute) { return contains(kAddressAttributes, attribute); }

bool is_void_element(std::string_view element) {
  static constexpr std::string_view names[] = {"area",  "base", "br",   "col",    "embed", "hr", "img",
                                               "input", "link", "meta", "source", "track", "wbr"};
  return contains(names, element);
}

std::optional<std::string> refused_address(std::string_view address) {
  // Resolving against the site's base gives a relative address such as "/a" the scheme quenlor,
  // which kSchemes holds. An address that brings its own scheme keeps it and is judged by that.
  const auto url = util::parse_url(address, &site_base());
  if (!url.ok()) return "\"" + std::string(address) + "\" is no valid address (" + url.error().message + ")";
  if (!contains(kSchemes, url.value().scheme)) {
    return "\"" + std::string(address) + "\" is a " + url.value().scheme +
           ": address (content may use site addresses, http, https and mailto)";
  }
  return std::nullopt;
}

std::optional<std::string> refused_value(std::string_view attribute, std::string_view value) {
  if (is_address_attribute(attribute)) return refused_address(value);
  if (attribute == "target" && value != "_blank" && value != "_self") {
    return "target=\"" + std::string(value) + "\" (content may use _blank and _self)";
  }
  if (attribute == "style") {
    // Lowering the text first lets "URL(" match "url(". The search looks at the whole value, so a
    // refused piece counts even inside a quoted string.
    const std::string text = lower(value);
    for (const auto refused : kStyleRefused) {
      if (text.find(refused) != std::string::npos) {
        return "a style holding \"" + std::string(refused) + "\" (no addresses, escapes or at-rules in style)";
      }
    }
  }
  // Attributes without a rule of their own pass with any value, so a new attribute that needs a
  // check must get it above.
  return std::nullopt;
}

}  // namespace quenlor::gen
