/*
 * Answers a request for a site file: the URI is cut down to a path, the path is turned into entry
 * keys tried one after another against the source, and the bytes found are wrapped with their
 * content type and the window's headers. handle_site_request drives this through extract_path and
 * resolve, which uses entry_key for each attempt. No state is kept between calls, so an answer
 * depends only on the source, the URI and the settings. The remaining functions are independent
 * helpers for URL forms, status phrases and header values.
 */
#include "site/resolver.hpp"

#include "site/content_type.hpp"
#include "util/percent.hpp"
#include "util/utf8.hpp"

namespace quenlor::site {

namespace {

constexpr std::string_view kHomeKey = "/index.html";

// The key is moved into the result only after the look-up has used it. The content type stays
// empty here because resolve chooses it once the body is final.
std::optional<Resolved> try_key(const SiteSource& source, std::string key) {
  auto bytes = source.look_up(key);
  if (!bytes) return std::nullopt;
  return Resolved{std::move(key), std::move(*bytes), {}};
}

}  // namespace

std::string to_scheme_form(std::string_view uri, std::string_view scheme) {
  std::string out(uri);
  const std::string replacement = std::string(scheme) + "://";
  for (std::string_view prefix : {std::string_view("http://"), std::string_view("https://")}) {
    const std::string needle = std::string(prefix) + std::string(scheme) + ".";
    // Every occurrence is rewritten, also one inside a query string. The search resumes behind the
    // inserted text, so that text is never scanned again and the loop ends.
    for (std::size_t at = out.find(needle); at != std::string::npos; at = out.find(needle, at + replacement.size())) {
      out.replace(at, needle.size(), replacement);
    }
  }
  return out;
}

std::string extract_path(std::string_view uri, std::string_view scheme) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  const std::string origin = std::string(scheme) + "://localhost";
  // The empty path returned here is not an error to resolve, which reads it as a request for
  // index.html.
  if (!uri.starts_with(origin)) return {};
  return std::string(uri.substr(origin.size()));
}

std::string entry_key(std::string_view path) {
  std::string key;
  key.reserve(path.size() + 1);
  std::size_t start = 0;
  // The bound is inclusive because start equals the size after a trailing separator, and for an
  // empty path; that last empty segment is dropped and the loop breaks.
  while (start <= path.size()) {
    const std::size_t end = path.find_first_of("/\\", start);
    const std::string_view segment =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Writing the "/" before each kept segment gives one leading slash and none at the end:
    // "a//./b\c" becomes "/a/b/c".
    if (!segment.empty() && segment != ".") {
      key.push_back('/');
      key.append(segment);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (key.empty()) key = "/";
  return key;
}

// Tries the keys from the most exact to the home page and stops at the first hit. For "/guide/"
// these are "/guide", "/guide.html", "/guide/index.html" and "/index.html".
std::variant<Resolved, NotFound> resolve(const SiteSource& source, std::string_view request_path) {
  std::string_view raw = request_path;
  // One trailing slash goes before decoding, so "/" becomes empty and selects index.html below. An
  // encoded slash at the end is not trimmed here; entry_key drops it as a separator.
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = util::utf8_lossy(util::percent_decode(raw));
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    // entry_key would ignore this slash anyway; removing it settles the form of the path used for
    // the content type and reported in NotFound.
    path.erase(0, 1);
  }

  std::optional<Resolved> found = try_key(source, entry_key(path));
  if (!found) found = try_key(source, entry_key(path + ".html"));
  if (!found) found = try_key(source, entry_key(path + "/index.html"));
  if (!found) found = try_key(source, std::string(kHomeKey));
  if (!found) return NotFound{std::move(path)};

  // The test looks at the key that answered, not the requested path, so pages reached through the
  // fallbacks are covered too. It must precede the content-type choice, which examines the body.
  if (found->key.ends_with(".html") && !util::is_valid_utf8(found->body)) {
    const std::string text = util::utf8_lossy(found->body);
    found->body.assign(text.begin(), text.end());
  }
  // The requested path is passed, not the key found: "guide" answered by "/guide.html" brings no
  // ".html" to the extension table.
  found->content_type = std::string(decide_content_type(found->body, path));
  return std::move(*found);
}

SiteResponse handle_site_request(const SiteSource& source, std::string_view uri, const ServeSettings& settings) {
  SiteResponse response;
  auto result = resolve(source, extract_path(uri, settings.scheme));
  if (auto* not_found = std::get_if<NotFound>(&result)) {
    // 500, not 404: a path that matches nothing falls back to the home page, so a miss means the
    // store lacks even that, a fault of the program rather than of the request.
    response.status = 500;
    // The failure answer has just these two headers; the extra headers and the content security
    // policy go out with found files only.
    response.headers = {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", settings.window_origin}};
    const std::string text = "asset not found: " + not_found->path;
    response.body.assign(text.begin(), text.end());
    return response;
  }
  auto& resolved = std::get<Resolved>(result);
  // Extra headers come first and nothing is merged: one named like a header added below is sent
  // beside it, not replaced by it.
  for (const auto& [name, value] : settings.extra_headers)
    response.headers.push_back({name, value});
  response.headers.push_back({"Access-Control-Allow-Origin", settings.window_origin});
  response.headers.push_back({"Content-Type", std::move(resolved.content_type)});
  if (!settings.content_security_policy.empty()) {
    response.headers.push_back({"Content-Security-Policy", settings.content_security_policy});
  }
  response.body = std::move(resolved.body);
  return response;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    // A code without a phrase of its own is still answered: the web view needs some phrase,
    // and the status code, not the phrase, is what pages read.
    default:
      return "OK";
  }
}

// An empty value passes. Carriage return and line feed are refused, so a value cannot begin
// another header line, and so is each byte of a non-ASCII character, such as 0xC3 0xA9.
bool is_sendable_header_value(std::string_view value) {
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

}  // namespace quenlor::site
