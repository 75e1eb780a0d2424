// The extra CA on a Schannel-based libcurl (Windows). Schannel takes a CA bundle as the whole
// trust for the connection: with one set, the system roots are not consulted. Only test builds
// name an extra CA, and their servers are all signed by it, so that is what they need.
#include "net/extra_ca.hpp"

namespace quenlor::net {

Result<void> install_extra_ca(CURL* handle, const ExtraCa& ca) {
  curl_blob blob{const_cast<char*>(ca.pem.data()), ca.pem.size(), CURL_BLOB_NOCOPY};
  if (curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob) != CURLE_OK) {
    return Failure{"this libcurl cannot take CA certificates from memory"};
  }
  return {};
}

}  // namespace quenlor::net
