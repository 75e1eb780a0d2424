#include "update/update_check.hpp"

#include "net/url.hpp"
#include "update/json_text.hpp"
#include "util/percent.hpp"

#include <compare>

namespace quenlor::update {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a value that itself contains `from` is not
  // expanded again. `from` must not be empty: it would match at each position and the loop would
  // not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Control characters, "+" and every non-ASCII byte become %XX.
std::string encode_version(std::string_view text) {
  return util::percent_encode(text, [](unsigned char c) { return c < 0x20 || c == 0x7F || c == '+' || c >= 0x80; });
}

}  // namespace

std::string updater_user_agent(const util::SemVer& current_version) {
  return "quenlor-updater/" + current_version.to_string();
}

std::string substitute_url_variables(std::string url, const CheckParameters& parameters) {
  const std::string version = encode_version(parameters.current_version.to_string());
  const std::pair<std::string_view, const std::string*> variables[] = {
      {"current_version", &version},
      {"target", &parameters.identity.target},
      {"arch", &parameters.identity.arch},
      {"bundle_type", &parameters.identity.installer_kind},
  };
  // "%7B%7B" is "{{" with its braces percent-encoded. The match is exact, so lower-case "%7b" is
  // left as it is.
  for (const auto& [name, value] : variables)
    replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", *value);
  for (const auto& [name, value] : variables)
    replace_all(url, "{{" + std::string(name) + "}}", *value);
  return url;
}

asio::awaitable<Result<std::optional<UpdateRecord>>> run_update_check(CheckParameters parameters,
                                                                      net::TransferEngine& engine) {
  using Checked = Result<std::optional<UpdateRecord>>;
  if (parameters.settings.endpoints.empty()) co_return Failure{std::string(kNoEndpoints)};

  std::optional<Failure> remembered;
  std::optional<RemoteRelease> kept;
  nlohmann::json kept_manifest;
  net::ClientOptions options = parameters.client;
  options.accept = "application/json";
  options.user_agent = updater_user_agent(parameters.current_version);
  options.max_body = kManifestLimit;

  for (const auto& endpoint : parameters.settings.endpoints) {
    auto parsed = net::parse_absolute_url(substitute_url_variables(endpoint, parameters));
    if (!parsed.ok()) co_return Checked(parsed.error());
    const std::string url = parsed.value().text;

    auto answer = co_await net::http_get(engine, url, options);
    if (!answer.ok()) {
      remembered = answer.error();  // a later transport failure replaces an earlier one
      continue;
    }
    const net::Response& response = answer.value();
    // Outside 2xx the answer is passed over whatever its body did: the remembered error stays.
    if (!response.is_success()) continue;
    if (response.status == 204) co_return Checked(std::optional<UpdateRecord>{});
    // A 2xx answer whose body broke off (or passed the limit) ends the check at once.
    if (response.body_failure) co_return Checked(*response.body_failure);

    auto manifest = read_json_text(response.body);
    if (!manifest.ok()) {
      co_return Checked(Failure{"error decoding response body from url (" + url + "): " + manifest.error().message});
    }
    auto release = read_release(manifest.value());
    if (!release.ok()) {
      remembered = release.error();
      continue;
    }
    kept = std::move(release.value());
    kept_manifest = std::move(manifest.value());
    remembered.reset();
    break;
  }

  if (remembered) co_return Checked(*remembered);
  if (!kept) co_return Checked(Failure{"Could not fetch a valid release JSON from the remote"});

  // A rebuilt release (same version, later build part) counts as newer; nothing lower or equal
  // ever does, so no downgrade is offered.
  const bool newer = std::is_gt(util::compare_with_build(kept->version, parameters.current_version));
  auto entry = choose_platform_entry(*kept, parameters.identity);
  if (!entry.ok()) co_return Checked(entry.error());
  if (!newer) co_return Checked(std::optional<UpdateRecord>{});

  auto& chosen = entry.value();
  co_return Checked(std::optional<UpdateRecord>{UpdateRecord{
      .version = kept->version,
      .notes = kept->notes,
      .pub_date = kept->pub_date,
      .download_url = std::move(chosen.url),
      .signature = std::move(chosen.signature),
      .raw_manifest = std::move(kept_manifest),
      .current_version = parameters.current_version,
      .target = parameters.identity.target,
      .app_name = parameters.app_name,
  }});
}

}  // namespace quenlor::update
