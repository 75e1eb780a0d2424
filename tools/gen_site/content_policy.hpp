#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenlor::gen {

// What content may hold: the elements, their attributes and the addresses the allow-list lets
// through (site/content/README.md lists them). Everything else stops the build: a page's markup
// runs in a window that holds the bridge, so nothing in it may script the page.

bool is_allowed_element(std::string_view element);
// Whether `attribute` (lower case) may stand on `element`: the global ones, or the element's own.
bool is_allowed_attribute(std::string_view element, std::string_view attribute);
// Whether the attribute holds an address that the address check below applies to.
bool is_address_attribute(std::string_view attribute);
bool is_void_element(std::string_view element);

// Why `value` may not stand in `attribute`, or nothing when it may. Addresses are read as the
// browser reads them (relative to the site origin): a site address, or http, https or mailto.
std::optional<std::string> refused_value(std::string_view attribute, std::string_view value);
// Why an address may not be a link of the site's own pages (site.json, group.json), or nothing.
std::optional<std::string> refused_address(std::string_view address);

}  // namespace quenlor::gen
