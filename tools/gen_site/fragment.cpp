/*
 * Turns the raw text of a page into its header fields, its finished HTML and its plain text.
 * split_page_source cuts the header comment from the body and notes the line where the body
 * begins; process_body takes both and walks the scanned tokens once, building HTML and text side
 * by side. Heading ids depend on text that comes after the start tag, so that tag is rewritten
 * when the heading closes. description_of shortens a plain text to a bounded length at a sentence
 * end where it can.
 */
#include "fragment.hpp"

#include "error.hpp"
#include "html_scan.hpp"
#include "text.hpp"

#include <algorithm>

namespace quenlor::gen {
namespace {

// An empty result means a tag that isn't recorded. The digit range matters for headings: "hr" also
// has two letters and begins with h.
std::string_view block_kind_of(std::string_view tag) {
  if (tag == "p") return "paragraph";
  if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') return "heading";
  if (tag == "ul" || tag == "ol") return "list";
  if (tag == "details") return "details";
  if (tag == "audio") return "audio";
  if (tag == "img") return "image";
  if (tag == "video") return "video";
  return {};
}

// Without these breaks, the text of "<p>a</p><p>b</p>" would run together as "ab"; with them it is
// "a" and "b" on two lines, which description_of relies on. It is asked about end tags only; a br
// start tag adds its break in process_body.
bool ends_line(std::string_view tag) {
  static constexpr std::string_view blocks[] = {"p",  "h1",      "h2",         "h3",         "h4",  "h5", "h6",
                                                "li", "summary", "figcaption", "blockquote", "div", "br"};
  return std::find(std::begin(blocks), std::end(blocks), tag) != std::end(blocks);
}

bool is_heading(std::string_view tag) { return block_kind_of(tag) == "heading"; }

// Makes every heading id of one page unique, as anchors need.
std::string unique_id(std::string id, std::set<std::string>& used) {
  if (id.empty()) id = "section";
  std::string candidate = id;
  // Each candidate is tested against the whole set, so numbers already taken are passed over: with
  // "intro" and "intro-2" in use, the next "intro" becomes "intro-3".
  for (int n = 2; used.contains(candidate); ++n)
    candidate = id + "-" + std::to_string(n);
  used.insert(candidate);
  return candidate;
}

}  // namespace

PageSource split_page_source(std::string_view text, const std::string& file) {
  // A UTF-8 byte order mark would otherwise hide the "<!--" from the next test. It holds no line
  // break, so line numbers don't shift.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!text.starts_with("<!--")) throw ContentError(file, "must begin with a header comment \"<!--\" of fields");
  const std::size_t end = text.find("-->");
  if (end == std::string_view::npos) throw ContentError(file, "the header comment is never closed by \"-->\"");
  PageSource source;
  const std::string_view header = text.substr(4, end - 4);
  int line = 1;
  std::size_t start = 0;
  while (start <= header.size()) {
    std::size_t stop = header.find('\n', start);
    if (stop == std::string_view::npos) stop = header.size();
    const std::string entry = trim(header.substr(start, stop - start));
    if (!entry.empty()) {
      // Only the first colon separates, so a value may hold more of them: "updated: 2024-05-01
      // 06:30:00" keeps its whole time. The entry is already trimmed, so a colon at 0 means an
      // empty key.
      const std::size_t colon = entry.find(':');
      if (colon == std::string::npos || colon == 0) {
        throw ContentError(file, "line " + std::to_string(line) + ": header line is not \"key: value\"");
      }
      const std::string key = trim(entry.substr(0, colon));
      if (source.fields.contains(key)) throw ContentError(file, "field \"" + key + "\" given twice");
      source.fields[key] = trim(entry.substr(colon + 1));
    }
    start = stop + 1;
    ++line;
  }
  const std::string_view body = text.substr(end + 3);
  source.body = std::string(body);
  // The body starts right after "-->", on that same line. With "<!--", one field line and "-->" on
  // three lines, two line breaks come before the end mark and body_line is 3.
  source.body_line =
      1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
  return source;
}

bool is_outside_address(std::string_view address) {
  return address.starts_with("https://") || address.starts_with("http://") || address.starts_with("//");
}

std::string expand_address(std::string_view address, const OutsideBases& bases) {
  const std::size_t colon = address.find(':');
  if (colon != std::string_view::npos && colon + 1 < address.size() && address[colon + 1] == '/' &&
      (colon + 2 >= address.size() || address[colon + 2] != '/')) {
    const auto base = bases.find(address.substr(0, colon));
    if (base != bases.end()) return base->second + std::string(address.substr(colon + 1));
  }
  return std::string(address);
}

std::string heading_anchor(std::string_view href_fragment) {
  return "<a class=\"anchorjs-link \" href=\"#" + std::string(href_fragment) + "\" data-anchorjs-icon=\"\"></a>";
}

PageBody process_body(std::string_view body, const OutsideBases& bases, const std::string& file, int first_line) {
  const ScanResult scanned = scan_html(body, first_line);
  if (!scanned.error.empty()) {
    throw ContentError(file, "line " + std::to_string(scanned.error_line) + ": malformed fragment: " + scanned.error);
  }
  PageBody result;
  std::set<std::string> used_ids;
  struct OpenHeading {
    std::size_t tag_at;  // where its start tag begins in the output
    std::size_t tag_length;
    StartTag tag;
    std::size_t text_at;  // where its own text begins in result.text
  };
  std::vector<OpenHeading> headings;
  for (const auto& token : scanned.tokens) {
    if (const auto* text = std::get_if<TextToken>(&token)) {
      result.html += text->text;
      // The HTML keeps its entities as written, while the plain text gets them decoded.
      result.text += decode_entities(text->text);
    } else if (const auto* comment = std::get_if<CommentToken>(&token)) {
      result.html += "<!--" + comment->text + "-->";
    } else if (const auto* start = std::get_if<StartTag>(&token)) {
      StartTag tag = *start;
      if (const auto kind = block_kind_of(tag.name); !kind.empty()) result.block_kinds.insert(std::string(kind));
      for (auto& [key, value] : tag.attributes) {
        if (key == "href" || key == "src" || key == "poster") value = expand_address(value, bases);
      }
      if (tag.name == "a") {
        // A copy: adding attributes below may move the ones already there.
        const std::string href = tag.attribute("href") ? *tag.attribute("href") : std::string();
        if (!tag.attribute("target")) tag.set_attribute("target", "_self");
        // Must be tested before the single slash below, because an address that begins with "//"
        // is an outside one and would otherwise be listed as a site link.
        if (is_outside_address(href)) {
          if (!tag.attribute("rel")) tag.set_attribute("rel", "nofollow");
        } else if (href.starts_with("/")) {
          result.site_links.push_back(href);
        }
      }
      if (tag.name == "img" && tag.attribute("src") && tag.attribute("src")->starts_with("/")) {
        result.site_links.push_back(*tag.attribute("src"));
      }
      if (tag.name == "br") result.text += '\n';
      if (is_heading(tag.name)) {
        // Taken after all attribute changes and just before the tag is written, so that position
        // and length match exactly what the next append puts into the output.
        headings.push_back({result.html.size(), serialize(tag).size(), tag, result.text.size()});
      }
      result.html += serialize(tag);
    } else if (const auto* end = std::get_if<EndTag>(&token)) {
      if (is_heading(end->name) && !headings.empty()) {
        // The innermost open heading closes first. Making its start tag longer moves only what
        // comes after it, so the tag_at of a heading still open around it stays right.
        OpenHeading open = std::move(headings.back());
        headings.pop_back();
        const std::string heading_text = trim(result.text.substr(open.text_at));
        std::string id;
        // An id given in the page is kept as it is and noted, so that ids made later on avoid it.
        if (const std::string* given = open.tag.attribute("id")) {
          id = *given;
          used_ids.insert(id);
        } else {
          id = unique_id(heading_id(heading_text), used_ids);
          open.tag.set_attribute("id", id);
        }
        // The start tag was written before its text was known: put the one with the id in its place.
        result.html.replace(open.tag_at, open.tag_length, serialize(open.tag));
        // The anchor goes inside the heading, just before its end tag, and only into the HTML, so
        // it leaves the plain text as it was.
        result.html += heading_anchor(id);
      }
      result.html += "</" + end->name + ">";
      if (ends_line(end->name)) result.text += '\n';
    }
  }
  return result;
}

std::string description_of(std::string_view text) {
  // Blank lines and the blanks around each line are dropped; line breaks stay.
  std::string lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    const std::string line = trim(text.substr(start, stop - start));
    if (!line.empty()) {
      if (!lines.empty()) lines += '\n';
      lines += line;
    }
    start = stop + 1;
  }
  if (code_point_count(lines) <= 140) return lines;
  // Lengths are counted in code points but the searches work on bytes. Both prefixes end between
  // code points, so no character is split.
  const std::string_view shortest = code_point_prefix(lines, 120);
  const std::string_view longest = code_point_prefix(lines, 140);
  std::size_t best = std::string_view::npos;
  for (const std::string_view stop :
       {std::string_view("。"), std::string_view("！"), std::string_view("？"), std::string_view("\n")}) {
    // Starts after the first 120 code points and stays within 140, and the earliest mark of any
    // kind wins. A sentence mark is kept and a line break is dropped: if "。" is the 128th code
    // point, the result has 128.
    const std::size_t at = longest.find(stop, shortest.size());
    if (at != std::string_view::npos) best = std::min(best, at + (stop == "\n" ? 0 : stop.size()));
  }
  // npos is the largest size_t, so it lost to any match in std::min; if it is still there, the
  // text is cut hard at 140 code points.
  return std::string(best == std::string_view::npos ? longest : longest.substr(0, best));
}

}  // namespace quenlor::gen
