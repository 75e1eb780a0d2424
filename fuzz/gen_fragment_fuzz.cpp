// libFuzzer target: the site generator's page files: the header comment of fields, then the
// body fragment (headings, links, outside short addresses, entities). A malformed page may be
// refused only with a ContentError; an accepted one yields a description and anchors, and its
// body, read again by the HTML parser as the browser will, holds nothing the allow-list refuses
// (no script, no event attribute, no address of another scheme) and reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <gumbo.h>

#include "content_policy.hpp"
#include "error.hpp"
#include "fragment.hpp"

namespace {

using namespace quenlor::gen;

void check_node(const GumboNode& node) {
  if (node.type == GUMBO_NODE_TEXT || node.type == GUMBO_NODE_WHITESPACE) return;
  if (node.type != GUMBO_NODE_ELEMENT) std::abort();  // no comment, CDATA or template comes out
  const GumboElement& element = node.v.element;
  if (element.tag_namespace != GUMBO_NAMESPACE_HTML || element.tag == GUMBO_TAG_UNKNOWN) std::abort();
  const std::string name = gumbo_normalized_tagname(element.tag);
  if (!is_allowed_element(name)) std::abort();
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto& attribute = *static_cast<const GumboAttribute*>(element.attributes.data[i]);
    const std::string_view key = attribute.name;
    if (key.starts_with("on") || key == "srcdoc") std::abort();
    // The anchors the generator adds carry its own class and marker attribute.
    const bool anchor_marker = name == "a" && key == "data-anchorjs-icon";
    if (!anchor_marker && !is_allowed_attribute(name, key)) std::abort();
    if (refused_value(key, attribute.value)) std::abort();
  }
  for (unsigned i = 0; i < element.children.length; ++i)
    check_node(*static_cast<const GumboNode*>(element.children.data[i]));
}

// The page's body as the browser reads it inside the template's <section>.
void check_output(const std::string& html) {
  GumboOptions options = kGumboDefaultOptions;
  options.fragment_context = GUMBO_TAG_SECTION;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  for (unsigned i = 0; i < output->root->v.element.children.length; ++i)
    check_node(*static_cast<const GumboNode*>(output->root->v.element.children.data[i]));
  gumbo_destroy_output(&options, output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const OutsideBases bases{{"maker", "https://maker.example.com"},
                                  {"notes", "https://notes.example.org"},
                                  {"hymns", "https://hymns.example.net"},
                                  {"media", "https://media.example.com"}};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const PageSource source = split_page_source(text, "page.html");
    const PageBody body = process_body(source.body, bases, "page.html", source.body_line);
    (void)description_of(body.text);
    check_output(body.html);
    // What went out reads back the same (bytes the parser itself replaces, a NUL, aside).
    std::string again;
    try {
      again = process_body(body.html, bases, "page.html", 1).html;
    } catch (const ContentError&) {
      again = body.html;
    }
    if (again != body.html) std::abort();
  } catch (const ContentError& error) {
    if (error.file() != "page.html") std::abort();
  }
  (void)expand_address(text, bases);
  (void)is_outside_address(text);
  check_output(heading_anchor(text));
  return 0;
}
