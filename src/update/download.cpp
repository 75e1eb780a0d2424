#include "update/download.hpp"

#include "net/status_text.hpp"
#include "update/minisign.hpp"

namespace quenlor::update {

Result<std::string> download_for_install(const UpdateRecord& record, net::ClientOptions client) {
  client.accept = "application/octet-stream";
  client.user_agent = updater_user_agent(record.current_version);
  client.response_timeout.reset();
  client.body_timeout.reset();
  auto answer = net::http_get(record.download_url, client);
  if (!answer.ok()) return answer.error();
  auto& response = answer.value();
  if (!response.is_success()) {
    std::string status = std::to_string(response.status);
    const std::string_view phrase = net::reason_phrase(response.status);
    if (!phrase.empty()) status += " " + std::string(phrase);
    return Failure{"Download request failed with status: `" + status + "`"};
  }
  return std::move(response.body);
}

Result<std::string> download_for_desktop(const UpdateRecord& record, net::ClientOptions client,
                                                        std::chrono::milliseconds limit) {
  client.accept = "*/*";
  client.user_agent.clear();
  client.response_timeout = limit;
  client.body_timeout = limit;
  auto answer = net::http_get(record.download_url, client);
  if (!answer.ok()) return answer.error();
  auto& response = answer.value();
  if (!response.is_success()) return Failure{net::status_error_text(response.status, record.download_url)};
  return std::move(response.body);
}

Result<void> verify_download(const UpdateRecord& record, const std::string& pubkey,
                                       std::span<const std::uint8_t> bytes) {
  return verify_minisign(pubkey, record.signature, bytes);
}

}  // namespace quenlor::update
