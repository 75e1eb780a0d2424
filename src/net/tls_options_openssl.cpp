/*
 * Returns 0, on which Transfer::configure leaves CURLOPT_SSL_OPTIONS unset.
 */
#include "net/tls_options.hpp"

namespace quenlor::net {

long tls_ssl_options() { return 0; }

}  // namespace quenlor::net
