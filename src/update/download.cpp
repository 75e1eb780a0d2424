/*
 * Fetches an installer over HTTP into one string and checks it against its update record. The two
 * downloads differ in headers, time limits and the wording of a status failure; both cap the body
 * at kInstallerLimit and return it without looking at the signature. The caller has to pass the
 * bytes to verify_download, which accepts them only if the signature holds and its trusted comment
 * names the announced version.
 */
#include "update/download.hpp"

#include "net/status_text.hpp"
#include "update/minisign.hpp"

namespace quenlor::update {

asio::awaitable<Result<std::string>> download_for_install(net::TransferEngine& engine, std::string url,
                                                          util::SemVer current_version, net::ClientOptions client) {
  client.accept = "application/octet-stream";
  client.user_agent = updater_user_agent(current_version);
  // Clearing both limits overrides whatever the caller's options held, so a large file on a slow
  // line is not cut off by total time.
  client.response_timeout.reset();
  client.body_timeout.reset();
  client.max_body = kInstallerLimit;
  auto answer = co_await net::http_get(engine, url, client);
  if (!answer.ok()) co_return Result<std::string>(answer.error());
  net::Response& response = answer.value();
  // The status is tested before the body, so a 404 whose body also broke off is reported as the
  // 404.
  if (!response.is_success()) {
    std::string status = std::to_string(response.status);
    const std::string_view phrase = net::reason_phrase(response.status);
    if (!phrase.empty()) status += " " + std::string(phrase);
    co_return Result<std::string>(Failure{"Download request failed with status: `" + status + "`"});
  }
  // A body that failed midway still comes with a successful status; without this test a partial
  // installer would be returned as a whole one.
  if (response.body_failure) co_return Result<std::string>(*response.body_failure);
  co_return Result<std::string>(std::move(response.body));
}

asio::awaitable<Result<std::string>> download_for_desktop(net::TransferEngine& engine, std::string url,
                                                          net::ClientOptions client, std::chrono::milliseconds limit) {
  client.accept = "*/*";
  client.user_agent.clear();
  client.response_timeout = limit;
  client.body_timeout = limit;
  client.max_body = kInstallerLimit;
  auto answer = co_await net::http_get(engine, url, client);
  if (!answer.ok()) co_return Result<std::string>(answer.error());
  net::Response& response = answer.value();
  if (!response.is_success()) co_return Result<std::string>(Failure{net::status_error_text(response.status, url)});
  if (response.body_failure) co_return Result<std::string>(*response.body_failure);
  co_return Result<std::string>(std::move(response.body));
}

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
  // Versions are compared as parsed values, not as text. With 31.37.0 announced, a validly signed
  // file whose comment says 31.36.0 is refused here, as is a version that does not parse.
  const auto parsed = util::SemVer::parse(*signed_version);
  if (!parsed.ok() || !(parsed.value() == record.version)) {
    return Failure{"The file is signed as version " + std::string(*signed_version) + ", not as the announced " +
                   announced + "; an older release offered as a newer one is refused"};
  }
  return {};
}

}  // namespace quenlor::update
