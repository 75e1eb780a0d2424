#pragma once

#include <webkit2/webkit2.h>

namespace quenlor::shell::gtk {

// A page's print request (window.print(), the site's Ctrl+P) opens the web engine's print
// dialog. A build for the end-to-end tests can instead print straight into a PDF file that the
// test names, since a test cannot work the dialog.
void connect_print(WebKitWebView* view);

}  // namespace quenlor::shell::gtk
