// The extra CA on an OpenSSL-based libcurl: added to the connection's store next to the system roots.
#include "net/extra_ca.hpp"
#include "util/owned.hpp"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace quenlor::net {
namespace {

using Bio = util::Owned<BIO, BIO_free>;
using Certificate = util::Owned<X509, X509_free>;

// Called by libcurl with the connection's OpenSSL context after the system roots are loaded.
CURLcode add_certificates(CURL*, void* ssl_ctx, void* user) {
  const auto* ca = static_cast<const ExtraCa*>(user);
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  Bio bio(BIO_new_mem_buf(ca->pem.data(), static_cast<int>(ca->pem.size())));
  if (!bio || !store) return CURLE_SSL_CACERT_BADFILE;
  int added = 0;
  while (true) {
    Certificate cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) break;
    // A certificate already in the store is not an error.
    X509_STORE_add_cert(store, cert.get());
    ++added;
  }
  return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

}  // namespace

Result<void> install_extra_ca(CURL* handle, const ExtraCa& ca) {
  // The callback only exists with an OpenSSL-based libcurl; anything else cannot honour the
  // extra CA, and must say so.
  if (curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, add_certificates) != CURLE_OK ||
      curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, &ca) != CURLE_OK) {
    return Failure{"this libcurl cannot add CA certificates to its trust store"};
  }
  return {};
}

}  // namespace quenlor::net
