// libFuzzer target: the site resolver's handling of request addresses (the http form
// rewritten to the private scheme, path extraction, the entry-key rule and the fallback chain)
// over a small site held in memory. Checks that every key is a clean key ("/" then segments,
// none empty or "."), that the answer comes from the site or is the not-found answer, and
// that every header can be sent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "site/resolver.hpp"

namespace {

using namespace quenlor::site;

class MemorySource final : public SiteSource {
 public:
  std::optional<Bytes> look_up(std::string_view key) const override {
    const auto it = files_.find(key);
    if (it == files_.end()) return std::nullopt;
    return Bytes(it->second.begin(), it->second.end());
  }

 private:
  std::map<std::string, std::string, std::less<>> files_{
      {"/index.html", "<!doctype html><p>home</p>"}, {"/a/index.html", "<p>a</p>"},
      {"/a/b.html", "<p>\xff broken</p>"},           {"/static/style.css", "p{}"},
      {"/static/logo.png", "\x89PNG\r\n\x1a\n"},     {"/data.json", "{}"},
  };
};

[[noreturn]] void report(const char* what, std::string_view input, std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s -> %.*s\n", what, static_cast<int>(input.size()), input.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void check_key(std::string_view path, const std::string& key) {
  if (key.empty() || key.front() != '/') report("key without a leading slash", path, key);
  if (key == "/") return;
  std::size_t start = 1;
  while (true) {
    const std::size_t end = key.find('/', start);
    const std::string_view segment = std::string_view(key).substr(start, end == std::string::npos ? end : end - start);
    if (segment.empty() || segment == "." || segment.find('\\') != std::string_view::npos) {
      report("unclean key", path, key);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const MemorySource source;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string uri = to_scheme_form(input);
  const std::string path = extract_path(uri);
  check_key(input, entry_key(input));
  check_key(path, entry_key(path));

  auto resolved = resolve(source, path);
  if (auto* found = std::get_if<Resolved>(&resolved)) {
    check_key(path, found->key);
    if (!source.look_up(found->key)) report("answered from no file", path, found->key);
  }

  ServeSettings context;
  context.window_origin = "quenlor://localhost";
  const SiteResponse response = handle_site_request(source, uri, context);
  if (response.status != 200 && response.status != 500)
    report("unexpected status", uri, std::to_string(response.status));
  for (const auto& header : response.headers) {
    if (!is_sendable_header_value(header.value)) report("header cannot be sent", uri, header.name);
  }
  (void)reason_phrase(response.status);
  return 0;
}
