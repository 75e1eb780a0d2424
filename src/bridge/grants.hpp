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

// The modules whose operations the shell and the update service answer themselves, each with
// the operations its default grant set allows.
std::span<const GrantGroup> granted_groups();

class GrantTable {
 public:
  GrantTable() = default;
  explicit GrantTable(std::vector<Grant> grants) : grants_(std::move(grants)) {}

  // The compiled-in table: every operation of granted_groups() for window "main", local origin.
  static GrantTable compiled();

  bool allows(std::string_view operation, const Caller& caller) const;
  const std::vector<Grant>& grants() const { return grants_; }

 private:
  std::vector<Grant> grants_;
};

// Whether `caller` is a page of the site shown in a window matching the patterns: the document
// and the request both carry the site origin.
bool is_site_page(const Caller& caller);

// Whether `name` names an operation of a built-in module or of the update service
// ("<module>:<operation>" with a module of granted_groups()), granted or not.
bool is_module_operation(std::string_view name);

bool matches_pattern(std::string_view pattern, std::string_view text);

}  // namespace quenlor::bridge
