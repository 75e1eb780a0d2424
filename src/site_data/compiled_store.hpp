#pragma once

#include "site/store.hpp"

namespace quenlor::site_data {

// The site store packed into this executable at build time.
const site::SiteStore& compiled_site_store();

}  // namespace quenlor::site_data
