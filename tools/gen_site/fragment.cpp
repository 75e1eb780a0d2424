/*
 * Turns a content page file into its header fields and a checked, rewritten HTML body.
 * split_page_source cuts the file in two and notes the line the body starts on, which process_body
 * needs to report faults by file line. process_body parses the body with Gumbo, and BodyWriter
 * walks the tree recursively, building the HTML, the plain text, the block kinds and the site
 * links in one pass. description_of then shortens such plain text to a page description. Faults
 * leave as ContentError.
 */
#include "fragment.hpp"

#include "error.hpp"
#include "content_policy.hpp"
#include "text.hpp"

#include <gumbo.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace quenlor::gen {
namespace {

// An empty result means the element isn't recorded as a block kind. The digit test keeps "hr" from
// counting as a heading.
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
  // Numbering starts at 2 and skips ids already taken: with "a" and "a-2" in use, a third "a"
  // becomes "a-3".
  for (int n = 2; used.contains(candidate); ++n)
    candidate = id + "-" + std::to_string(n);
  used.insert(candidate);
  return candidate;
}

}  // namespace

PageSource split_page_source(std::string_view text, const std::string& file) {
  // A UTF-8 byte order mark would otherwise hide the opening "<!--" from the next test.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!text.starts_with("<!--")) throw ContentError(file, "must begin with a header comment \"<!--\" of fields");
  const std::size_t end = text.find("-->");
  if (end == std::string_view::npos) throw ContentError(file, "the header comment is never closed by \"-->\"");
  PageSource source;
  const std::string_view header = text.substr(4, end - 4);
  int line = 1;
  std::size_t start = 0;
  // The loop ends because start moves past the line break each time; after the last line it is
  // header.size() + 1. Blank lines are skipped but still counted, so the line in a message stays
  // true to the file.
  while (start <= header.size()) {
    std::size_t stop = header.find('\n', start);
    if (stop == std::string_view::npos) stop = header.size();
    const std::string entry = trim(header.substr(start, stop - start));
    if (!entry.empty()) {
      const std::size_t colon = entry.find(':');
      // Only the first colon splits the line, so a value may hold colons itself. A line that
      // starts with a colon has no key and is refused.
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
  source.body_line =
      1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
  return source;
}

bool is_outside_address(std::string_view address) {
  return address.starts_with("https://") || address.starts_with("http://") || address.starts_with("//");
}

std::string expand_address(std::string_view address, const OutsideBases& bases) {
  const std::size_t colon = address.find(':');
  // A short form has exactly one slash after its first colon. For "media:/a.mp3" the base replaces
  // "media:" and "/a.mp3" is kept, so a base should not end in a slash. Two slashes mark a full
  // address, which is left alone, as is a name without a base.
  if (colon != std::string_view::npos && colon + 1 < address.size() && address[colon + 1] == '/' &&
      (colon + 2 >= address.size() || address[colon + 2] != '/')) {
    const auto base = bases.find(address.substr(0, colon));
    if (base != bases.end()) return base->second + std::string(address.substr(colon + 1));
  }
  return std::string(address);
}

std::string heading_anchor(std::string_view href_fragment) {
  return "<a class=\"anchorjs-link \" href=\"#" + escape_attribute(href_fragment) + "\" data-anchorjs-icon=\"\"></a>";
}

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The pointer leads into the vector, so it must not be used after an attribute is added.
const std::string* find_attribute(const Attributes& attributes, std::string_view key) {
  for (const auto& [k, v] : attributes) {
    if (k == key) return &v;
  }
  return nullptr;
}

std::string start_tag(std::string_view name, const Attributes& attributes) {
  std::string out = "<" + std::string(name);
  for (const auto& [key, value] : attributes)
    out += " " + key + "=\"" + escape_attribute(value) + "\"";
  return out + ">";
}

std::string element_name(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  GumboStringPiece original = element.original_tag;
  // Gumbo has no name for an unknown tag, so the name is cut out of the source text. The call
  // narrows the piece it is given, hence the local copy.
  gumbo_tag_from_original_text(&original);
  std::string name(original.data ? original.data : "", original.length);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return name;
}

// Whether the parser made, moved or closed the element other than as written (an end tag that
// HTML lets a writer leave out aside).
bool was_mended(const GumboNode& node, std::string_view name) {
  // These flags mark elements the parser added or moved by itself. The answer serves only to name
  // a place in the error message; whether the build stops depends on the parser's own error list.
  constexpr unsigned mended =
      GUMBO_INSERTION_BY_PARSER | GUMBO_INSERTION_IMPLIED | GUMBO_INSERTION_CONVERTED_FROM_END_TAG |
      GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT | GUMBO_INSERTION_ADOPTION_AGENCY_CLONED |
      GUMBO_INSERTION_ADOPTION_AGENCY_MOVED | GUMBO_INSERTION_FOSTER_PARENTED;
  if ((node.parse_flags & mended) != 0) return true;
  static constexpr std::string_view optional_end[] = {"p", "li", "dt", "dd", "option", "optgroup"};
  // An element closed without its own end tag counts as mended, unless it is void or may omit the
  // tag. In "<div><b>x</div>" the b counts; in "<ul><li>x</ul>" the li does not.
  return (node.parse_flags & GUMBO_INSERTION_IMPLICIT_END_TAG) != 0 && !is_void_element(name) &&
         std::find(std::begin(optional_end), std::end(optional_end), name) == std::end(optional_end);
}

// Deeper than any page is written; a guard for the walk's stack.
constexpr int kMaxDepth = 256;

// Walks the tree the HTML parser built from a body and writes it back out through the
// allow-list: every element and attribute it holds is checked, text and values are escaped.
class BodyWriter {
 public:
  // The bases and the file name are held by reference, so both must outlive the writer.
  BodyWriter(const OutsideBases& bases, const std::string& file, int first_line)
      : bases_(bases), file_(file), first_line_(first_line) {}

  void children(const GumboNode& parent, int depth) {
    const GumboVector& nodes = parent.v.element.children;
    for (unsigned i = 0; i < nodes.length; ++i)
      node(*static_cast<const GumboNode*>(nodes.data[i]), depth);
  }

  PageBody result;
  // The first element whose place the parser had to mend: its line in the file (0: none) and name.
  int mended_line = 0;
  std::string mended_name;

 private:
  [[noreturn]] void refuse(unsigned line, const std::string& reason) const {
    throw ContentError(file_, "line " + std::to_string(first_line_ + static_cast<int>(line) - 1) + ": " + reason +
                                  " (site/content/README.md lists what content may hold)");
  }

  void node(const GumboNode& node, int depth) {
    switch (node.type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
        // Gumbo has already decoded the entities. The HTML must escape the text again, while the
        // plain text keeps it decoded.
        result.html += escape_text(node.v.text.text);
        result.text += node.v.text.text;
        return;
      case GUMBO_NODE_COMMENT:
        return;  // a maker's note: never part of the page
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
        return element(node, depth);
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_DOCUMENT:
        break;
    }
    refuse(node.v.element.start_pos.line, "markup that is no HTML element, text or comment");
  }

  void element(const GumboNode& node, int depth) {
    const GumboElement& element = node.v.element;
    const std::string name = element_name(element);
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML) refuse(element.start_pos.line, "<" + name + "> (SVG or MathML)");
    if (!is_allowed_element(name)) refuse(element.start_pos.line, "<" + name + "> is not allowed in content");
    if (depth > kMaxDepth) refuse(element.start_pos.line, "elements nested deeper than " + std::to_string(kMaxDepth));
    if (const auto kind = block_kind_of(name); !kind.empty()) result.block_kinds.insert(std::string(kind));
    // Recorded before the children are walked, so the outermost of several nested mended elements
    // is the one named.
    if (mended_line == 0 && was_mended(node, name)) {
      mended_line = first_line_ + static_cast<int>(element.start_pos.line) - 1;
      mended_name = name;
    }

    Attributes attributes;
    for (unsigned i = 0; i < element.attributes.length; ++i) {
      const auto& attribute = *static_cast<const GumboAttribute*>(element.attributes.data[i]);
      const std::string key = attribute.name;
      std::string value = attribute.value;
      const std::string where = key + " of <" + name + ">";
      if (!is_allowed_attribute(name, key))
        refuse(attribute.name_start.line, "the attribute " + where + " is not allowed");
      // Expansion comes before the check, so a short form is judged by the address it leads to.
      // One whose name has no base stays as written and is refused for its scheme.
      if (is_address_attribute(key)) value = expand_address(value, bases_);
      if (const auto reason = refused_value(key, value)) refuse(attribute.name_start.line, where + ": " + *reason);
      attributes.emplace_back(key, std::move(value));
    }
    if (name == "a") {
      // A copy, because the additions below may reallocate the vector.
      const std::string href = find_attribute(attributes, "href") ? *find_attribute(attributes, "href") : "";
      if (!find_attribute(attributes, "target")) attributes.emplace_back("target", "_self");
      // The outside test comes first, since "//host" also starts with a slash but leaves the site.
      // A target or rel given by the maker is kept; the defaults only fill gaps.
      if (is_outside_address(href)) {
        if (!find_attribute(attributes, "rel")) attributes.emplace_back("rel", "nofollow");
      } else if (href.starts_with("/")) {
        result.site_links.push_back(href);
      }
    }
    if (name == "img" && find_attribute(attributes, "src") && find_attribute(attributes, "src")->starts_with("/")) {
      result.site_links.push_back(*find_attribute(attributes, "src"));
    }
    // Void elements return just below, before the step that ends a line, so the line break is
    // added here.
    if (name == "br") result.text += '\n';
    if (is_void_element(name)) {
      result.html += start_tag(name, attributes);
      return;
    }

    // Offsets, not pointers, because both strings grow while the children are written. Everything
    // inside this element lands at or after tag_at, so the offset still holds when the start tag
    // is inserted there.
    const std::size_t tag_at = result.html.size();
    const std::size_t text_at = result.text.size();
    children(node, depth + 1);
    if (is_heading(name)) {
      std::string id;
      if (const std::string* given = find_attribute(attributes, "id")) {
        id = *given;
        // A given id is kept as written and remembered, so that ids made for later headings avoid
        // it.
        used_ids_.insert(id);
      } else {
        id = unique_id(heading_id(trim(result.text.substr(text_at))), used_ids_);
        attributes.emplace_back("id", id);
      }
      // The anchor goes inside the heading, after its content, and only into the HTML; the plain
      // text stays free of it.
      result.html += heading_anchor(id);
    }
    // The start tag goes in once the heading's text, and so its id, is known.
    result.html.insert(tag_at, start_tag(name, attributes));
    result.html += "</" + name + ">";
    if (ends_line(name)) result.text += '\n';
  }

  const OutsideBases& bases_;
  const std::string& file_;
  int first_line_;
  std::set<std::string> used_ids_;
};

}  // namespace

PageBody process_body(std::string_view body, const OutsideBases& bases, const std::string& file, int first_line) {
  GumboOptions options = kGumboDefaultOptions;
  // The body goes into the template's <section>: parse it as the browser will, in that place.
  options.fragment_context = GUMBO_TAG_SECTION;
  // One recorded error is enough to know that the body is faulty; the parser still builds the
  // whole tree.
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  options.max_errors = 1;
  // The deleter holds its own copy of the options, because Gumbo frees the tree with the
  // deallocator named there. The tree also points into the body's text, which must stay alive
  // until the walk is over.
  const std::unique_ptr<GumboOutput, std::function<void(GumboOutput*)>> parsed(
      gumbo_parse_with_options(&options, body.data(), body.size()),
      [options](GumboOutput* output) { gumbo_destroy_output(&options, output); });
  if (!parsed || parsed->root->type != GUMBO_NODE_ELEMENT) throw ContentError(file, "the HTML parser failed");
  BodyWriter writer(bases, file, first_line);
  // The walk runs before the error list is looked at, so disallowed markup is reported with its
  // own line and reason rather than as a general fault.
  writer.children(*parsed->root, 0);
  if (parsed->errors.length != 0) {
    // The tree above is what a browser builds; still, a fault such as a stray end tag, an
    // unterminated comment or a bare "<" is most likely not what the maker meant.
    std::string reason = "malformed fragment: ";
    if (writer.mended_line != 0) {
      reason = "line " + std::to_string(writer.mended_line) + ": " + reason + "<" + writer.mended_name +
               "> is not closed or nested as written; ";
    }
    throw ContentError(file, reason +
                                 "the HTML parser reports a fault (a stray or misnested tag, a \"<\" that starts no "
                                 "tag (write &lt;), an unterminated comment or quote, or an attribute given twice)");
  }
  // The result is a member of a local object, so without the move it would be copied.
  return std::move(writer.result);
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
  // The shorter prefix is also the start of the longer one, so its byte length is where the search
  // begins: at the 121st character.
  const std::string_view shortest = code_point_prefix(lines, 120);
  const std::string_view longest = code_point_prefix(lines, 140);
  std::size_t best = std::string_view::npos;
  for (const std::string_view stop :
       {std::string_view("。"), std::string_view("！"), std::string_view("？"), std::string_view("\n")}) {
    const std::size_t at = longest.find(stop, shortest.size());
    // The earliest stop of any kind wins. Sentence marks are kept and a line break is not: as the
    // 130th character, "。" leaves 130 characters and a line break 129.
    if (at != std::string_view::npos) best = std::min(best, at + (stop == "\n" ? 0 : stop.size()));
  }
  return std::string(best == std::string_view::npos ? longest : longest.substr(0, best));
}

}  // namespace quenlor::gen
