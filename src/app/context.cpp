#include "app/context.hpp"

#include "bridge/page_scripts.hpp"
#include "site_data/compiled_store.hpp"
#include "util/semver.hpp"

#include <stdexcept>

namespace quenlor::app {

shell::AppContext build_context() {
  shell::AppContext context;
  context.config = config::compiled_config();
  const auto& identity = context.config.identity;
  auto version = util::SemVer::parse(identity.version);
  if (const auto* failure = std::get_if<Failure>(&version)) {
    throw std::runtime_error("the version \"" + identity.version + "\" is not a semantic version: " + failure->message);
  }
  context.package = shell::PackageInfo{
      .name = identity.product_name,
      .version = std::get<util::SemVer>(version).to_string(),
      .authors = identity.authors,
      .description = identity.description,
      .short_name = identity.short_name,
  };
  context.site = &site_data::compiled_site_store();
  context.grants = bridge::GrantTable::compiled();
  // Both global objects, because the configuration asks for a global page bridge.
  if (context.config.security.global_page_bridge) {
    context.global_scripts = {bridge::bridge_global_script(), bridge::updater_global_script()};
  }
  return context;
}

}  // namespace quenlor::app
