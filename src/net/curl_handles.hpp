#pragma once
// Owners for libcurl's C handles.

#include "util/owned.hpp"

#include <curl/curl.h>

namespace quenlor::net {

using CurlEasy = util::Owned<CURL, curl_easy_cleanup>;
using CurlMulti = util::Owned<CURLM, curl_multi_cleanup>;
using CurlSlist = util::Owned<curl_slist, curl_slist_free_all>;
using CurlUrl = util::Owned<CURLU, curl_url_cleanup>;
using CurlString = util::Owned<char, curl_free>;

// Runs libcurl's process-wide set-up once (thread-safe; first use of any client).
void ensure_curl_initialised();

}  // namespace quenlor::net
