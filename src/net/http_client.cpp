#include "net/http_client.hpp"

#include "net/curl_handles.hpp"
#include "net/status_text.hpp"

#include <mutex>

namespace quenlor::net {

void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string status_error_text(long status, const std::string& url) {
  std::string code = std::to_string(status);
  const std::string_view phrase = reason_phrase(status);
  if (!phrase.empty()) code += " " + std::string(phrase);
  return "HTTP status " + code + " for url (" + url + ")";
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  constexpr std::size_t kMiB = kKiB * kKiB;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace quenlor::net
