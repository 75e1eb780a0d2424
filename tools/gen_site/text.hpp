#pragma once

#include <string>
#include <string_view>

namespace quenlor::gen {

// Percent-encodes every byte outside A-Z a-z 0-9 "-_.~"; hexadecimal digits in the given case.
std::string percent_encode(std::string_view text, bool upper_case);
// The id of a content heading: its text with blanks turned into "-", ASCII letters lower-cased,
// other characters percent-encoded with lower-case escapes.
std::string heading_id(std::string_view heading_text);
// Escapes the five characters that matter in HTML text and double-quoted attributes.
std::string html_escape(std::string_view text);
// Text for an element's content: "&", "<" and ">" escaped, no-break spaces written "&nbsp;".
std::string escape_text(std::string_view text);
// Text for a double-quoted attribute value: "&", "\"", "<" and ">" escaped.
std::string escape_attribute(std::string_view text);
// Decodes the common named references and numeric references; anything else stays as written.
std::string decode_entities(std::string_view text);
std::string trim(std::string_view text);
// Number of code points in well-formed UTF-8.
std::size_t code_point_count(std::string_view text);
// The longest prefix of at most `count` code points.
std::string_view code_point_prefix(std::string_view text, std::size_t count);

}  // namespace quenlor::gen
