/*
 * Gives libcurl the Schannel option that tolerates revocation lists which cannot be reached.
 */
#include "net/tls_options.hpp"

#include <curl/curl.h>

namespace quenlor::net {

long tls_ssl_options() { return CURLSSLOPT_REVOKE_BEST_EFFORT; }

}  // namespace quenlor::net
