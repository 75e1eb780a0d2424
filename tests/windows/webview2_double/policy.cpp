// The Content-Security-Policy the program sends with its pages, as far as the web view enforces
// it for the page's part in the session: a site document may fetch only what the policy allows,
// and a fetch it refuses is never made (the page's bridge then falls back to the channel, unseen
// by the program).
#include "double.hpp"

#include <sstream>

namespace webview2_double {
namespace {

std::string site_policy;  // of the last page the program answered

// The sources of `name` in the policy, or nothing when it has no such directive.
bool directive(const std::string& name, std::string& sources) {
  for (std::size_t at = site_policy.find(name + " "); at != std::string::npos;
       at = site_policy.find(name + " ", at + 1)) {
    if (at == 0 || site_policy.compare(at - 2, 2, "; ") == 0) {
      const std::size_t start = at + name.size() + 1;
      sources = site_policy.substr(start, site_policy.find(';', start) - start);
      return true;
    }
  }
  return false;
}

}  // namespace

void note_policy(int request, const std::string& policy, bool page) {
  if (policy.empty() || policy == "-") return;
  note("policy request=%d %s", request, policy.c_str());
  if (page) site_policy = policy;
}

bool site_policy_allows_connect(const std::string& origin, const std::string& self) {
  std::string sources;
  if (!directive("connect-src", sources) && !directive("default-src", sources)) return true;
  std::istringstream words(sources);
  for (std::string source; words >> source;) {
    if (source == "*" || source == origin || source == origin.substr(0, origin.find(':') + 1)) return true;
    if (source == "'self'" && origin == self) return true;
  }
  return false;
}

}  // namespace webview2_double
