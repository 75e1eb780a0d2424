/*
 * Splits the text of a request head into a RequestHead, or gives nothing when it is malformed. The
 * request line is taken apart first; one pass over the header lines then picks out those that
 * govern the body and the connection. Header names and values are trimmed and lower-cased before
 * they are compared.
 */
#include "request_head.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quenlor::serve {
namespace {

std::string lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for the negative values a
  // signed char can hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::optional<RequestHead> parse_request_head(std::string_view text) {
  RequestHead head;
  const auto line_end = text.find("\r\n");
  const std::string_view line = text.substr(0, line_end);
  const auto first = line.find(' ');
  const auto last = line.rfind(' ');
  // Equal positions mean a single space, so "GET /" is refused. Using the first and the last space
  // leaves any further ones inside the target.
  if (first == std::string_view::npos || first == last || first == 0) return std::nullopt;
  head.method = std::string(line.substr(0, first));
  head.target = std::string(line.substr(first + 1, last - first - 1));
  const std::string_view version = line.substr(last + 1);
  if (!version.starts_with("HTTP/1.") || head.target.empty()) return std::nullopt;
  head.http10 = version == "HTTP/1.0";
  std::size_t at = line_end == std::string_view::npos ? text.size() : line_end + 2;
  while (at < text.size()) {
    auto end = text.find("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view header = text.substr(at, end - at);
    at = end + 2;
    const auto colon = header.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = lower(trimmed(header.substr(0, colon)));
    const std::string value = lower(trimmed(header.substr(colon + 1)));
    if (name == "content-length") {
      std::uint64_t length = 0;
      const auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), length);
      // An empty, negative or overflowing number sets the error, and "12x" leaves ptr short of the
      // end; either refuses the whole request.
      if (error != std::errc{} || ptr != value.data() + value.size()) return std::nullopt;
      head.length = length;
    } else if (name == "transfer-encoding") {
      head.chunked = value.find("chunked") != std::string::npos;
    } else if (name == "connection") {
      head.wants_close = value.find("close") != std::string::npos;
      head.wants_keep_alive = value.find("keep-alive") != std::string::npos;
    }
  }
  return head;
}

}  // namespace quenlor::serve
