#pragma once
// The application context: the compiled-in data the shell runs with.

#include "shell/shell.hpp"

namespace quenlor::app {

// Builds the context: configuration record, site store reference, package information (the
// version parsed as a semantic version), grant table, page-bridge global scripts. Throws
// std::runtime_error when a part cannot be made.
shell::AppContext build_context();

// The grant table: the shell's built-in modules and the update service's operations, allowed to
// pages of the site in window "main".
bridge::GrantTable compiled_grants();

}  // namespace quenlor::app
