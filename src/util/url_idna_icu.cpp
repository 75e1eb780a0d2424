// UTS #46 through ICU: non-transitional processing, with the bidi and joiner checks on and
// STD3 rules off. URLs check neither hyphen placement nor DNS lengths, so those findings are
// ignored; every other finding makes the domain invalid.
#include "util/owned.hpp"
#include "util/url_idna.hpp"

#include <unicode/uidna.h>

#include <cstdint>

namespace quenlor::util::url_detail {

namespace {

using Idna = Owned<UIDNA, uidna_close>;

// ICU's UTS #46 object is immutable once opened and safe to share between threads.
const UIDNA* uts46() {
  static const Idna idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    Idna opened(uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status));
    return U_SUCCESS(status) ? std::move(opened) : nullptr;
  }();
  return idna.get();
}

constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  const UIDNA* idna = uts46();
  if (!idna || domain.size() > INT32_MAX / 4) return std::nullopt;
  // Unicode 15.1 maps U+1E9E (capital sharp s) to U+00DF; this ICU still maps it to "ss".
  std::string text(domain);
  for (std::size_t at = text.find("\xE1\xBA\x9E"); at != std::string::npos; at = text.find("\xE1\xBA\x9E", at)) {
    text.replace(at, 3, "\xC3\x9F");
  }
  std::string out(text.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length = uidna_nameToASCII_UTF8(idna, text.data(), static_cast<int32_t>(text.size()), out.data(),
                                                  static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

}  // namespace quenlor::util::url_detail
