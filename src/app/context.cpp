/*
 * Gathers the compiled-in configuration, site store, grants and page scripts into the one value
 * the shell runs with. The configuration is set first, since the package details and the choice of
 * scripts are read from it.
 */
#include "app/context.hpp"

#include "bridge/page_scripts.hpp"
#include "shell/core/notes_export.hpp"
#include "update/service.hpp"
#include "site_data/compiled_store.hpp"
#include "util/semver.hpp"

#include <stdexcept>
#include <vector>

namespace quenlor::app {

bridge::GrantTable compiled_grants() {
  // The shell's built-in modules and the update service's operations, for the site in "main".
  std::vector<bridge::GrantGroup> groups(bridge::builtin_groups().begin(), bridge::builtin_groups().end());
  // Main registers its handlers under these same module constants, so a grant and its handler
  // cannot differ in name.
  groups.push_back(bridge::GrantGroup{update::kModule, update::kOperations});
  groups.push_back(bridge::GrantGroup{shell::kNotesModule, shell::kNotesOperations});
  return bridge::GrantTable::for_site_pages("main", groups);
}

shell::AppContext build_context() {
  shell::AppContext context;
  context.config = config::compiled_config();
  const auto& identity = context.config.identity;
  auto version = util::SemVer::parse(identity.version);
  // Main catches this throw and ends with status 101 before the shell runs, so no window opens
  // under an unparsable version.
  if (!version.ok()) {
    throw std::runtime_error("the version \"" + identity.version +
                             "\" is not a semantic version: " + version.error().message);
  }
  context.package = shell::PackageInfo{
      .name = identity.product_name,
      .version = version.value().to_string(),
      .authors = identity.authors,
      .description = identity.description,
      .short_name = identity.short_name,
  };
  // Only the address is kept: the store must outlive the context.
  context.site = &site_data::compiled_site_store();
  context.grants = compiled_grants();
  // Both global objects, because the configuration asks for a global page bridge.
  if (context.config.security.global_page_bridge) {
    context.global_scripts = {bridge::bridge_global_script(), bridge::updater_global_script()};
  }
  return context;
}

}  // namespace quenlor::app
