#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::gen {

// A content page file: a leading comment of "key: value" lines, then the body fragment.
struct PageSource {
  std::map<std::string, std::string> fields;
  std::string body;
  int body_line = 1;  // line of the file on which the body starts
};
// Throws ContentError naming `file` when the header is missing or malformed.
PageSource split_page_source(std::string_view text, const std::string& file);

// Where the short forms "media:/…", "notes:/…", "hymns:/…", "maker:/…" of outside addresses lead.
using OutsideBases = std::map<std::string, std::string, std::less<>>;
// Rewrites a short outside address to its full form; other addresses come back unchanged.
std::string expand_address(std::string_view address, const OutsideBases& bases);
bool is_outside_address(std::string_view address);

// A body ready for the page: headings with ids and anchors, links with targets, outside
// addresses expanded; the kinds of content blocks it uses; its text for the description.
struct PageBody {
  std::string html;
  std::set<std::string> block_kinds;    // "paragraph", "heading", "list", "details", "audio", "image", "video"
  std::string text;                     // line per block, entities decoded
  std::vector<std::string> site_links;  // site addresses the body links to, for checking
};
// Throws ContentError naming `file` (and the line) when the fragment is malformed.
PageBody process_body(std::string_view body, const OutsideBases& bases, const std::string& file, int first_line);

// The anchor every heading carries, to the given fragment id.
std::string heading_anchor(std::string_view href_fragment);
// The description meta of a page: the beginning of its text, cut after a sentence end at
// 120 to 140 characters (or at 140).
std::string description_of(std::string_view text);

}  // namespace quenlor::gen
