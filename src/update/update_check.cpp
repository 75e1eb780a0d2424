#include "update/update_check.hpp"

#include "net/url.hpp"

namespace quenlor::update {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Control characters, "+" and every non-ASCII byte become %XX.
std::string encode_version(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == '+' || c >= 0x80) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::string updater_user_agent(const util::SemVer& current_version) {
  return "quenlor-updater/" + current_version.to_string();
}

std::string substitute_url_variables(std::string url, const CheckContext& context) {
  const std::string version = encode_version(context.current_version.to_string());
  const std::pair<std::string_view, const std::string*> variables[] = {
      {"current_version", &version},
      {"target", &context.identity.target},
      {"arch", &context.identity.arch},
      {"bundle_type", &context.identity.installer_kind},
  };
  for (const auto& [name, value] : variables) replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", *value);
  for (const auto& [name, value] : variables) replace_all(url, "{{" + std::string(name) + "}}", *value);
  return url;
}

Result<std::optional<UpdateRecord>> run_update_check(const CheckContext& context) {
  if (context.settings.endpoints.empty()) return Failure{"Updater does not have any endpoints set."};

  std::optional<Failure> remembered;  // the last failure, reported when no endpoint answers
  std::optional<RemoteRelease> kept;
  nlohmann::json kept_manifest;
  net::ClientOptions options = context.client;
  options.accept = "application/json";
  options.user_agent = updater_user_agent(context.current_version);

  for (const auto& endpoint : context.settings.endpoints) {
    auto parsed = net::parse_absolute_url(substitute_url_variables(endpoint, context));
    if (!parsed.ok()) return parsed.error();
    const std::string& url = parsed.value().text;

    auto answer = net::http_get(url, options);
    if (!answer.ok()) {
      remembered = answer.error();  // a later transport failure replaces an earlier one
      continue;
    }
    const auto& response = answer.value();
    if (!response.is_success()) continue;
    if (response.status == 204) return std::optional<UpdateRecord>{};

    nlohmann::json manifest;
    try {
      manifest = nlohmann::json::parse(response.body);
    } catch (const nlohmann::json::parse_error& error) {
      return Failure{"error decoding response body from url (" + url + "): " + error.what()};
    }
    auto release = read_release(manifest);
    if (!release.ok()) {
      remembered = release.error();
      continue;
    }
    kept = std::move(release).value();
    kept_manifest = std::move(manifest);
    remembered.reset();
    break;
  }

  if (remembered) return *remembered;
  if (!kept) return Failure{"Could not fetch a valid release JSON from the remote"};

  // A rebuilt release (same version, later build part) counts as newer; nothing lower or equal
  // ever does, so no downgrade is offered.
  const bool newer = util::compare_with_build(kept->version, context.current_version) > 0;
  auto entry = choose_platform_entry(*kept, context.identity);
  if (!entry.ok()) return entry.error();
  if (!newer) return std::optional<UpdateRecord>{};

  auto& chosen = entry.value();
  return std::optional<UpdateRecord>{UpdateRecord{
      .version = kept->version,
      .notes = kept->notes,
      .pub_date = kept->pub_date,
      .download_url = std::move(chosen.url),
      .signature = std::move(chosen.signature),
      .raw_manifest = std::move(kept_manifest),
      .current_version = context.current_version,
      .target = context.identity.target,
      .app_name = context.app_name,
  }};
}

}  // namespace quenlor::update
