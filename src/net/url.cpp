/*
 * Lets libcurl's URL parser check and normalise a text, then copies the URL and its scheme out.
 */
#include "net/url.hpp"

#include "net/curl_handles.hpp"

namespace quenlor::net {

Result<ParsedUrl> parse_absolute_url(std::string_view text) {
  ensure_curl_initialised();
  CurlUrl handle(curl_url());
  if (!handle) return Failure{"out of memory while parsing a URL"};
  // The copy supplies the terminating null that a string_view may lack. The flag below also admits
  // schemes libcurl cannot transfer, so success does not mean the URL can be fetched.
  const std::string input(text);
  // No guessing of a scheme: a text without one is not an absolute URL.
  const CURLUcode set = curl_url_set(handle.get(), CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (set != CURLUE_OK) {
    return Failure{"invalid URL \"" + input + "\": " + curl_url_strerror(set)};
  }
  char* raw = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK) {
    return Failure{"invalid URL \"" + input + "\""};
  }
  CurlString url(raw);
  raw = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK) {
    return Failure{"invalid URL \"" + input + "\": no scheme"};
  }
  CurlString scheme(raw);
  // Both texts are copied into std::string here, before the libcurl strings go out of scope.
  return ParsedUrl{url.get(), scheme.get()};
}

}  // namespace quenlor::net
