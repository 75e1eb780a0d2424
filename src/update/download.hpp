#pragma once
// Fetching an update record's installer into memory (whole, as the signature covers the whole
// file) and checking its signature.

#include "net/http_client.hpp"
#include "update/update_check.hpp"
#include "util/result.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace quenlor::update {

// The installation download: Accept "application/octet-stream", the updater's User-Agent, no
// time limit. A status outside 200–299 fails with
// "Download request failed with status: `404 Not Found`".
Result<std::string> download_for_install(const UpdateRecord& record, net::ClientOptions client);

// The desktop copy's download: Accept "*/*", no User-Agent, `limit` for the response and again
// for the body. A status outside 200–299 fails with the client's status text.
Result<std::string> download_for_desktop(const UpdateRecord& record, net::ClientOptions client,
                                                        std::chrono::milliseconds limit);

// Nullopt when `bytes` carry a valid signature of the record by `pubkey`.
Result<void> verify_download(const UpdateRecord& record, const std::string& pubkey,
                                       std::span<const std::uint8_t> bytes);

// A byte view of a downloaded body.
inline std::span<const std::uint8_t> as_bytes(const std::string& body) {
  return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
}

}  // namespace quenlor::update
