// libFuzzer target: the site generator's page files: the header comment of fields, then the
// body fragment (headings, links, outside short addresses, entities). A malformed page may be
// refused only with a ContentError; an accepted one yields a description and anchors.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "error.hpp"
#include "fragment.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quenlor::gen;
  static const OutsideBases bases{{"maker", "https://maker.example.com"},
                                  {"notes", "https://notes.example.org"},
                                  {"hymns", "https://hymns.example.net"},
                                  {"media", "https://media.example.com"}};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const PageSource source = split_page_source(text, "page.html");
    const PageBody body = process_body(source.body, bases, "page.html", source.body_line);
    (void)description_of(body.text);
  } catch (const ContentError& error) {
    if (error.file() != "page.html") std::abort();
  }
  (void)expand_address(text, bases);
  (void)is_outside_address(text);
  (void)heading_anchor(text);
  return 0;
}
