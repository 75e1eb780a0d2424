#include "net/tls_options.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace quenlor::net {
namespace {

#ifdef _WIN32
// Without it every HTTPS request fails where the revocation servers cannot be reached, which
// only a network that blocks them shows (the Windows HTTPS test has a case for it).
TEST(TlsOptions, SchannelChecksRevocationWhereItCan) { EXPECT_EQ(tls_ssl_options(), CURLSSLOPT_REVOKE_BEST_EFFORT); }
#else
TEST(TlsOptions, OpenSslNeedsNothingBeyondTheDefaults) { EXPECT_EQ(tls_ssl_options(), 0); }
#endif

}  // namespace
}  // namespace quenlor::net
