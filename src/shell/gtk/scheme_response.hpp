#pragma once
// Finishing a private-scheme request with a status, headers and a body.

#include "site/resolver.hpp"

#include <webkit2/webkit2.h>

namespace quenlor::shell::gtk {

// Status with its standard reason phrase; headers whose values the web view cannot carry are left out.
void finish_request(WebKitURISchemeRequest* request, int status, const std::vector<site::HttpHeader>& headers,
                    site::Bytes body);

}  // namespace quenlor::shell::gtk
