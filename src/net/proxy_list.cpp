/*
 * Picks one proxy from the settings text and rewrites the bypass list with commas. Both texts go
 * through split, whose parts are views into the caller's text, so the chosen ones are copied into
 * the ProxyChoice before it is returned. The whole proxy list is read before choosing, because an
 * entry for the scheme may follow a general one.
 */
#include "net/proxy_list.hpp"

#include <vector>

namespace quenlor::net {
namespace {

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("; \t\r\n", start);
    const std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

ProxyChoice proxy_choice(std::string_view scheme, std::string_view proxies, std::string_view bypass) {
  ProxyChoice choice;
  std::string_view for_scheme;
  std::string_view for_any;
  bool direct_first = false;
  const auto parts = split(proxies);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    // Script answers: "PROXY host:port; DIRECT" (the word and its value are split apart).
    if (equal_ignoring_case(part, "DIRECT")) {
      // DIRECT counts only ahead of the usable entries: "PROXY a:1; DIRECT" gives a:1, while
      // "DIRECT; PROXY a:1" leaves the proxy empty.
      if (for_any.empty() && for_scheme.empty()) direct_first = true;
      continue;
    }
    if (equal_ignoring_case(part, "PROXY") || equal_ignoring_case(part, "HTTP")) continue;
    const std::size_t equals = part.find('=');
    if (equals == std::string_view::npos) {
      if (for_any.empty() && !direct_first) for_any = part;
    } else if (equal_ignoring_case(part.substr(0, equals), scheme) && for_scheme.empty()) {
      for_scheme = part.substr(equals + 1);
    }
  }
  // For scheme https, "http=a:1;b:2" gives b:2, and "http=a:1" alone gives an empty text.
  choice.proxy = std::string(!for_scheme.empty() ? for_scheme : for_any);
  choice.logon_credentials = !choice.proxy.empty();
  for (std::string_view host : split(bypass)) {
    if (host == "<local>") continue;
    if (host.starts_with("*.")) host.remove_prefix(2);
    // The comma goes only between kept hosts: "<local>;*.corp;x" becomes "corp,x".
    if (!choice.no_proxy.empty()) choice.no_proxy += ',';
    choice.no_proxy += host;
  }
  return choice;
}

}  // namespace quenlor::net
