/*
 * Fetches an installer over HTTP into one string and decides whether its bytes are the release
 * that was announced. The two downloads differ in headers and time limits but report failures in
 * the same order: transport, status, then body. Neither checks a signature, so a caller must pass
 * the bytes to verify_download before relying on them. That check moves from the signature itself
 * to the version and then the file name in its trusted comment.
 */
#include "update/download.hpp"

#include "net/status_text.hpp"
#include "update/minisign.hpp"
#include "util/percent.hpp"
#include "util/url.hpp"

namespace quenlor::update {

std::string announced_file_name(const std::string& url) {
  auto parsed = util::parse_url(url);
  // A URL that does not parse is searched as it stands, so a query would then stay in the name.
  const std::string path = parsed.ok() ? parsed.value().pathname() : url;
  // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole text.
  // Decoding comes after the cut, so an encoded slash does not split the name: "/x/a%2Fb" gives
  // "a/b".
  return util::percent_decode(path.substr(path.rfind('/') + 1));
}

// The URL and the options are taken by value, so they live in the coroutine and the changes below
// do not reach the caller. The engine is a reference and must outlive the download.
asio::awaitable<Result<std::string>> download_for_install(net::TransferEngine& engine, std::string url,
                                                          util::SemVer current_version, net::ClientOptions client) {
  client.accept = "application/octet-stream";
  client.user_agent = updater_user_agent(current_version);
  client.response_timeout.reset();
  client.body_timeout.reset();
  client.max_body = kInstallerLimit;
  auto answer = co_await net::http_get(engine, url, client);
  if (!answer.ok()) co_return Result<std::string>(answer.error());
  net::Response& response = answer.value();
  if (!response.is_success()) {
    std::string status = std::to_string(response.status);
    const std::string_view phrase = net::reason_phrase(response.status);
    // A status without a known phrase is shown as the bare number, with no trailing space.
    if (!phrase.empty()) status += " " + std::string(phrase);
    co_return Result<std::string>(Failure{"Download request failed with status: `" + status + "`"});
  }
  // A body that broke off is reported apart from the answer itself, so it must be checked before
  // the bytes are handed on as complete. An error status has already taken precedence.
  if (response.body_failure) co_return Result<std::string>(*response.body_failure);
  co_return Result<std::string>(std::move(response.body));
}

asio::awaitable<Result<std::string>> download_for_desktop(net::TransferEngine& engine, std::string url,
                                                          net::ClientOptions client, std::chrono::milliseconds limit) {
  client.accept = "*/*";
  client.user_agent.clear();
  // The limit applies to each phase separately: with 60 seconds, a download may take nearly 120 in
  // all.
  client.response_timeout = limit;
  client.body_timeout = limit;
  client.rate_floor.reset();
  client.max_body = kInstallerLimit;
  auto answer = co_await net::http_get(engine, url, client);
  if (!answer.ok()) co_return Result<std::string>(answer.error());
  net::Response& response = answer.value();
  if (!response.is_success()) co_return Result<std::string>(Failure{net::status_error_text(response.status, url)});
  if (response.body_failure) co_return Result<std::string>(*response.body_failure);
  co_return Result<std::string>(std::move(response.body));
}

// Returns the first failure met. The key and signature must decode before anything is verified,
// and the trusted comment is read only after verification succeeds.
Result<void> verify_download(const UpdateRecord& record, const std::string& pubkey,
                             std::span<const std::uint8_t> bytes) {
  auto key = decode_public_key(pubkey);
  if (!key.ok()) return key.error();
  auto signature = decode_signature(record.signature);
  if (!signature.ok()) return signature.error();
  if (auto verified = verify(key.value(), signature.value(), bytes); !verified.ok()) return verified;
  // Only now is the comment known to come from the key's holder.
  const std::string announced = record.version.to_string();
  const auto signed_version = trusted_comment_field(signature.value().trusted_comment, "version");
  if (!signed_version) {
    return Failure{"The signature names no version in its trusted comment, so the file cannot be taken as version " +
                   announced};
  }
  const auto parsed = util::SemVer::parse(*signed_version);
  // A version that does not parse is refused like a different one, and the message quotes it as it
  // was signed. The comparison is for equality, so a newer signed version fails as well.
  if (!parsed.ok() || !(parsed.value() == record.version)) {
    return Failure{"The file is signed as version " + std::string(*signed_version) + ", not as the announced " +
                   announced + "; an older release offered as a newer one is refused"};
  }
  // The version alone leaves the release's other files (the Debian package, the bundle, the
  // Windows installer) to be offered in place of the one this entry names.
  const std::string file = announced_file_name(record.download_url);
  const auto signed_file = trusted_comment_field(signature.value().trusted_comment, "file");
  if (!signed_file) {
    return Failure{"The signature names no file in its trusted comment, so the download cannot be taken as " + file};
  }
  // The names must match exactly, including case. The announced one is already percent-decoded, so
  // the comment has to hold the plain name.
  if (*signed_file != file) {
    return Failure{"The file is signed as " + std::string(*signed_file) + ", not as the announced " + file +
                   "; another file of the release offered in its place is refused"};
  }
  return {};
}

}  // namespace quenlor::update
