#pragma once
// The private schemes: the site, answered from the site store, and the page bridge; and finishing
// a request of either with a status, headers and a body.

#include "site/resolver.hpp"

#include <webkit2/webkit2.h>

namespace quenlor::shell::gtk {

// The bridge scheme's requests (bridge_transport.cpp).
void on_bridge_request(WebKitURISchemeRequest* request, gpointer);

// Status with its standard reason phrase; headers whose values the web view cannot carry are left out.
void finish_request(WebKitURISchemeRequest* request, int status, const std::vector<site::HttpHeader>& headers,
                    site::Bytes body);

}  // namespace quenlor::shell::gtk
