#pragma once
// Fetching an update record's installer into memory (whole, as the signature covers the whole
// file) and checking its signature.

#include "net/http_client.hpp"
#include "update/update_check.hpp"
#include "util/result.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <span>
#include <string>

namespace quenlor::update {

// The largest installer taken: far above any real one, and a bound on what a hostile server
// can make the program hold in memory.
inline constexpr std::size_t kInstallerLimit = std::size_t(512) << 20;

// An installer whose signature has been checked, with the release it belongs to.
struct VerifiedDownload {
  UpdateRecord record;
  std::string bytes;
};

// The installation download: Accept "application/octet-stream", the updater's User-Agent, no
// time limit (only the client's stall limit and the rate floor `client` carries). A status
// outside 200–299 fails with "Download request failed with status: `404 Not Found`".
asio::awaitable<Result<std::string>> download_for_install(net::TransferEngine& engine, std::string url,
                                                          util::SemVer current_version, net::ClientOptions client);

// The desktop copy's download: Accept "*/*", no User-Agent, `limit` for the response and again
// for the body, and no rate floor. A status outside 200–299 fails with the client's status text.
asio::awaitable<Result<std::string>> download_for_desktop(net::TransferEngine& engine, std::string url,
                                                          net::ClientOptions client, std::chrono::milliseconds limit);

// The file name a download URL announces: its path's last segment, percent-decoded
// ("Quenlor_31.37.0_x64-setup.exe" for ".../Quenlor_31.37.0_x64-setup.exe?x=1").
std::string announced_file_name(const std::string& url);

// Success when `bytes` carry a valid signature of the record by `pubkey` whose trusted comment
// names the record's version ("version:31.37.0") and the file its URL announces
// ("file:Quenlor_31.37.0_x64-setup.exe"): the signature covers the comment, so neither a signed
// older release nor another file of the same release can be offered in its place.
Result<void> verify_download(const UpdateRecord& record, const std::string& pubkey,
                             std::span<const std::uint8_t> bytes);

// A byte view of a downloaded body.
inline std::span<const std::uint8_t> as_bytes(const std::string& body) {
  return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
}

}  // namespace quenlor::update
