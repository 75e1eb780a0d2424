#pragma once
// The grant table: which of the shell's and the update service's operations pages may call.
// Operations are named "<module>:<operation>"; every grant here is for pages of the site origin
// in window "main".

#include "bridge/invocation.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::bridge {

// The origin of the site's pages in the window shell.
inline constexpr std::string_view kSiteOrigin = "quenlor://localhost";

enum class OriginKind {
  local,  // pages of the application's own site only
};

struct Grant {
  std::string operation;
  std::vector<std::string> window_patterns;   // "*" matches any run of characters
  std::vector<std::string> webview_patterns;  // empty: any web view of a matching window
  OriginKind origin = OriginKind::local;
};

struct GrantGroup {
  std::string_view module;
  std::span<const std::string_view> operations;
};

// The shell's built-in modules, each with the operations its default grant set allows. Other
// layers bring their own groups (the update service's among them).
std::span<const GrantGroup> builtin_groups();

class GrantTable {
 public:
  GrantTable() = default;
  explicit GrantTable(std::vector<Grant> grants) : grants_(std::move(grants)) {}

  // Every operation of `groups` for pages of the site in window `window_label`.
  static GrantTable for_site_pages(std::string_view window_label, std::span<const GrantGroup> groups);

  bool allows(std::string_view operation, const Caller& caller) const;
  const std::vector<Grant>& grants() const { return grants_; }

 private:
  std::vector<Grant> grants_;
};

// Whether `caller` is a page of the site shown in a window matching the patterns: the document
// and the request both carry the site origin.
bool is_site_page(const Caller& caller);

bool matches_pattern(std::string_view pattern, std::string_view text);

}  // namespace quenlor::bridge
